#pragma once

// The client's one cell mechanism: a typed value that tells its watchers about
// real changes, computed cells that follow what they read, families keyed by
// their arguments, selections of part of a value, and watchers owned by a
// scope or a QObject.
//
// State cells keep no copy of their value: it lives in a field of GlobalState,
// so GlobalState is always complete and a cell can never hold a stale record.
// Computed cells cache their value while something watches them and are dropped
// when the last watcher or dependant goes.
//
// A change propagates in height order (sources first), so every computed cell
// is recomputed at most once per change and sees consistent inputs; watchers
// run after that, before the setter returns. Everything runs on the UI thread.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "cells/key_text.h"

namespace cells {

class Node;
class Reader;

namespace detail {

// Lists, sets and maps held by state cells compare by identity: every newly
// stored container is a change. Records, numbers and texts compare by value.
template <class T>
struct StoredByIdentity : std::false_type {};
template <class T, class A>
struct StoredByIdentity<std::vector<T, A>> : std::true_type {};
template <class K, class V, class C, class A>
struct StoredByIdentity<std::map<K, V, C, A>> : std::true_type {};
template <class K, class C, class A>
struct StoredByIdentity<std::set<K, C, A>> : std::true_type {};

template <class T>
bool stateDiffers(const T& previous, const T& next) {
  if constexpr (StoredByIdentity<T>::value) {
    return true;
  } else {
    return !(previous == next);
  }
}

// Computed values and selections compare by value (a NaN always differs).
template <class T>
bool valueDiffers(const T& previous, const T& next) {
  return !(previous == next);
}

class SelectionBase {
 public:
  virtual ~SelectionBase() = default;
  // Re-reads the selected part; true when it changed.
  virtual bool refresh() = 0;
};

struct Edge {
  Node* source = nullptr;
  Node* target = nullptr;
  std::size_t indexInSource = 0;
  // Absent: the whole value is watched.
  std::unique_ptr<SelectionBase> selection;
};

struct WatcherCore {
  Node* node = nullptr;
  std::function<void()> fire;
  bool active = true;
  bool queued = false;
};

void addEdge(Edge& edge);
void removeEdge(Edge& edge);
void subscribe(const std::shared_ptr<WatcherCore>& watcher);
void unsubscribe(const std::shared_ptr<WatcherCore>& watcher);
void releaseIfUnused(Node& node);

}  // namespace detail

// A vertex of the graph: a state cell, or a mounted computed cell.
class Node {
 public:
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node();

  // The provider name, with the key for a family member: "getDelayProvider(...)".
  [[nodiscard]] virtual QString name() const = 0;

  [[nodiscard]] std::size_t dependantCount() const { return dependants_.size(); }
  [[nodiscard]] std::size_t watcherCount() const { return watchers_.size(); }
  [[nodiscard]] int height() const { return height_; }

 protected:
  // The value changed: recompute dependants, then call watchers.
  void changed();
  // A computed cell recomputes; true when its value changed.
  virtual bool recompute() { return false; }
  // Nothing watches or depends on the node any more.
  virtual void unused() {}
  // Heights only grow: a node stays above everything it ever read, and its
  // dependants above it.
  void raiseHeight(int height);

 private:
  friend struct Engine;
  friend void detail::addEdge(detail::Edge&);
  friend void detail::removeEdge(detail::Edge&);
  friend void detail::subscribe(const std::shared_ptr<detail::WatcherCore>&);
  friend void detail::unsubscribe(const std::shared_ptr<detail::WatcherCore>&);
  friend void detail::releaseIfUnused(Node&);
  void retain() { ++users_; }
  void release();

  std::vector<detail::Edge*> dependants_;
  std::vector<std::shared_ptr<detail::WatcherCore>> watchers_;
  int users_ = 0;
  int height_ = 0;
  bool queued_ = false;
  bool disposePending_ = false;
};

// A node with a typed value.
template <class T>
class Source : public Node {
 public:
  using Value = T;
  // The current value; for a computed cell, up to date after every change.
  [[nodiscard]] virtual const T& get() = 0;
};

// Reads of a computed cell: every watched cell becomes a dependency.
class Reader {
 public:
  explicit Reader(Node& target) : target_(target) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // Sources mounted for a computation that failed are dropped again.
  ~Reader();

  // The provider's value; the cell recomputes when it changes.
  template <class P>
  const auto& watch(const P& provider) {
    auto& source = provider.node();
    addEdge(source, nullptr);
    return source.get();
  }

  // The selected part of the provider's value; the cell recomputes only when
  // that part changes (value equality).
  template <class P, class F>
  auto select(const P& provider, F selector) {
    auto& source = provider.node();
    using T = typename std::remove_reference_t<decltype(source)>::Value;
    using S = std::decay_t<std::invoke_result_t<F, const T&>>;
    auto selection = std::make_unique<Selection<T, S>>(source, std::move(selector));
    S result = selection->last;
    addEdge(source, std::move(selection));
    return result;
  }

  [[nodiscard]] std::vector<std::unique_ptr<detail::Edge>> takeEdges() { return std::move(edges_); }
  [[nodiscard]] int height() const { return height_; }

 private:
  template <class T, class S>
  struct Selection final : detail::SelectionBase {
    template <class F>
    Selection(Source<T>& s, F&& f) : source(s), selector(std::forward<F>(f)), last(selector(source.get())) {}
    bool refresh() override {
      S next = selector(source.get());
      if (!detail::valueDiffers(last, next)) return false;
      last = std::move(next);
      return true;
    }
    Source<T>& source;
    std::function<S(const T&)> selector;
    S last;
  };

  void addEdge(Node& source, std::unique_ptr<detail::SelectionBase> selection);

  Node& target_;
  std::vector<std::unique_ptr<detail::Edge>> edges_;
  int height_ = 1;
};

// A cell whose value is one field of GlobalState. Subclasses name the field.
template <class T>
class StateCell : public Source<T> {
 public:
  const T& get() override { return current(); }
  [[nodiscard]] const T& value() { return current(); }

  // Stores the value when it differs from the current one (lists, maps and
  // sets always do) and then tells the watchers.
  void set(T next) {
    if (!detail::stateDiffers(current(), next)) return;
    store(std::move(next));
    this->changed();
  }
  template <class F>
  void update(F&& function) {
    set(std::forward<F>(function)(current()));
  }

  // The provider interface: a state cell is its own provider.
  [[nodiscard]] StateCell& node() const { return const_cast<StateCell&>(*this); }
  [[nodiscard]] QString name() const override { return name_; }

 protected:
  explicit StateCell(QString name) : name_(std::move(name)) {}
  [[nodiscard]] virtual const T& current() = 0;
  virtual void store(T next) = 0;
  // For operations that change the field in place and have decided it changed.
  void notifyChanged() { this->changed(); }

 private:
  QString name_;
};

// A state cell that holds its own value: for state that belongs to one object
// (a screen part, a queue) rather than to GlobalState.
template <class T>
class Value final : public StateCell<T> {
 public:
  explicit Value(QString name, T initial = T{}) : StateCell<T>(std::move(name)), value_(std::move(initial)) {}

 protected:
  const T& current() override { return value_; }
  void store(T next) override { value_ = std::move(next); }

 private:
  T value_;
};

namespace detail {

template <class T>
class ComputedNode final : public Source<T> {
 public:
  using Compute = std::function<T(Reader&)>;
  ComputedNode(QString name, Compute compute, std::function<void()> onUnused)
      : name_(std::move(name)), compute_(std::move(compute)), onUnused_(std::move(onUnused)) {}
  ~ComputedNode() override { dropEdges(); }

  void mount() {
    Reader reader(*this);
    value_.emplace(compute_(reader));
    adopt(reader);
  }

  const T& get() override { return *value_; }
  [[nodiscard]] QString name() const override { return name_; }

 protected:
  bool recompute() override {
    Reader reader(*this);
    T next = compute_(reader);
    adopt(reader);
    if (!valueDiffers(*value_, next)) return false;
    *value_ = std::move(next);
    return true;
  }
  void unused() override {
    // The callback destroys this node: take it out first.
    auto callback = std::move(onUnused_);
    if (callback) callback();
  }

 private:
  void adopt(Reader& reader) {
    // The new edges first, so that sources read again stay mounted.
    auto edges = reader.takeEdges();
    for (auto& edge : edges) addEdge(*edge);
    dropEdges();
    edges_ = std::move(edges);
    this->raiseHeight(reader.height());
  }
  void dropEdges() {
    for (auto& edge : edges_) removeEdge(*edge);
    edges_.clear();
  }

  QString name_;
  Compute compute_;
  std::function<void()> onUnused_;
  std::optional<T> value_;
  std::vector<std::unique_ptr<Edge>> edges_;
};

}  // namespace detail

// A computed cell without parameters. Mounted while watched.
template <class T>
class Computed {
 public:
  using Value = T;
  Computed(QString name, std::function<T(Reader&)> compute) : name_(std::move(name)), compute_(std::move(compute)) {}
  Computed(const Computed&) = delete;
  Computed& operator=(const Computed&) = delete;

  [[nodiscard]] Source<T>& node() const {
    if (!node_) {
      // Kept only once its first value exists.
      auto node = std::make_unique<detail::ComputedNode<T>>(name_, compute_, [this] { node_.reset(); });
      node->mount();
      node_ = std::move(node);
    }
    return *node_;
  }
  [[nodiscard]] bool isMounted() const { return node_ != nullptr; }
  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] QString toString() const { return name_; }

 private:
  QString name_;
  std::function<T(Reader&)> compute_;
  mutable std::unique_ptr<detail::ComputedNode<T>> node_;
};

template <class Key, class T>
class Family;

// One member of a family: the family and its key. Members with equal keys
// address the same cell.
template <class Key, class T>
class Member {
 public:
  using Value = T;
  Member(const Family<Key, T>& family, Key key) : family_(&family), key_(std::move(key)) {}

  [[nodiscard]] Source<T>& node() const { return family_->mount(key_); }
  [[nodiscard]] const Key& key() const { return key_; }
  [[nodiscard]] QString name() const { return family_->name(); }
  [[nodiscard]] QString toString() const { return memberText(family_->name(), key_); }
  bool operator==(const Member& other) const { return family_ == other.family_ && key_ == other.key_; }

 private:
  const Family<Key, T>* family_;
  Key key_;
};

// A computed cell with parameters: one member cell per distinct key, mounted
// while watched.
template <class Key, class T>
class Family {
 public:
  using Compute = std::function<T(Reader&, const Key&)>;
  Family(QString name, Compute compute) : name_(std::move(name)), compute_(std::move(compute)) {}
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  [[nodiscard]] Member<Key, T> operator()(Key key) const { return Member<Key, T>(*this, std::move(key)); }
  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] QString toString() const { return name_; }
  [[nodiscard]] std::size_t mountedCount() const { return members_.size(); }

  [[nodiscard]] Source<T>& mount(const Key& key) const {
    auto it = members_.find(key);
    if (it != members_.end()) return *it->second;
    auto node = std::make_unique<detail::ComputedNode<T>>(
        memberText(name_, key), [compute = compute_, key](Reader& reader) { return compute(reader, key); },
        // Unlinked before it is destroyed: its sources may release other members
        // of this family on the way, and the map must be whole by then.
        [this, key] { auto unlinked = members_.extract(key); });
    node->mount();
    auto& ref = *node;
    members_.emplace(key, std::move(node));
    return ref;
  }

 private:
  QString name_;
  Compute compute_;
  mutable std::map<Key, std::unique_ptr<detail::ComputedNode<T>>, KeyLess<Key>> members_;
};

// Changes made while a batch lives are propagated together when it ends:
// each computed cell recomputes once and each watcher is called once.
class Batch {
 public:
  Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch();
};

// The current value of a provider without watching it. A computed cell that
// nothing watches is computed for this read and dropped again.
template <class P>
auto read(const P& provider) {
  auto& source = provider.node();
  auto value = source.get();
  detail::releaseIfUnused(source);
  return value;
}

// Owns watchers: they stop when the scope is destroyed or cleared, so no
// subscription outlives its owner.
class Scope {
 public:
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { clear(); }

  // `onChange(previous, next)` after each change of the provider's value; with
  // `fireImmediately` also at once, with the current value as both.
  template <class P, class F>
  void listen(const P& provider, F onChange, bool fireImmediately = false) {
    auto& source = provider.node();
    using T = typename std::remove_reference_t<decltype(source)>::Value;
    auto core = std::make_shared<detail::WatcherCore>();
    core->node = &source;
    auto callback = std::make_shared<F>(std::move(onChange));
    core->fire = [&source, callback, last = source.get()]() mutable {
      T next = source.get();
      T previous = std::exchange(last, next);
      (*callback)(previous, next);
    };
    add(core);
    if (fireImmediately) {
      const T& now = source.get();
      (*callback)(now, now);
    }
  }

  // `onValue(value)` at once and after each change.
  template <class P, class F>
  void watch(const P& provider, F onValue) {
    auto& source = provider.node();
    auto core = std::make_shared<detail::WatcherCore>();
    core->node = &source;
    auto callback = std::make_shared<F>(std::move(onValue));
    core->fire = [&source, callback]() { (*callback)(source.get()); };
    add(core);
    (*callback)(source.get());
  }

  void clear();
  [[nodiscard]] std::size_t size() const { return watchers_.size(); }

 private:
  void add(const std::shared_ptr<detail::WatcherCore>& core);
  std::vector<std::shared_ptr<detail::WatcherCore>> watchers_;
};

// The scope that lives exactly as long as `owner` (made on first use). It goes
// with the owner's children, after the owner's own destructor body: an owner
// that changes cells in its destructor clears its scope first.
Scope& scopeOf(QObject* owner);

template <class P, class F>
void watch(QObject* owner, const P& provider, F onValue) {
  scopeOf(owner).watch(provider, std::move(onValue));
}

template <class P, class F>
void listen(QObject* owner, const P& provider, F onChange, bool fireImmediately = false) {
  scopeOf(owner).listen(provider, std::move(onChange), fireImmediately);
}

}  // namespace cells
