/*
 * Carries a change through the graph of cells: propagateFrom queues dependants by height and
 * collects watchers, drain recomputes the lowest first, and run then calls the watchers and
 * disposes of nodes without users. One Engine holds this state for all cells without locking, so
 * calls must stay on one thread. Each edge and each watcher counts as one user of its node. A node
 * that drops to zero waits in pendingDisposal until no drain, flush or batch is running, since the
 * queues hold plain pointers to nodes.
 */
#include "cells/cell.h"

#include <QDebug>
#include <algorithm>
#include <exception>

namespace cells {

// The propagation state of the UI thread.
struct Engine {
  // Computed cells waiting to recompute, by height.
  std::vector<std::vector<Node*>> buckets;
  std::size_t queuedCount = 0;
  std::vector<std::shared_ptr<detail::WatcherCore>> pendingWatchers;
  std::vector<Node*> pendingDisposal;
  int batchDepth = 0;
  bool draining = false;
  bool flushing = false;

  // A queued node may be raised without changing buckets: one waiting at height 1 whose source at
  // height 2 changes goes to height 3 but stays in bucket 1 until popLowest moves it.
  void enqueue(Node& node, int sourceHeight) {
    if (node.height_ <= sourceHeight) node.height_ = sourceHeight + 1;
    if (node.queued_) return;
    node.queued_ = true;
    const auto h = static_cast<std::size_t>(node.height_);
    if (buckets.size() <= h) buckets.resize(h + 1);
    buckets[h].push_back(&node);
    ++queuedCount;
  }

  Node* popLowest() {
    for (std::size_t h = 0; h < buckets.size(); ++h) {
      while (!buckets[h].empty()) {
        Node* node = buckets[h].back();
        buckets[h].pop_back();
        const auto height = static_cast<std::size_t>(node->height_);
        // Raised after it was queued: it belongs to a later bucket.
        if (height > h) {
          if (buckets.size() <= height) buckets.resize(height + 1);
          buckets[height].push_back(node);
          continue;
        }
        --queuedCount;
        node->queued_ = false;
        return node;
      }
    }
    return nullptr;
  }

  void propagateFrom(Node& node) {
    for (auto* edge : node.dependants_) {
      // The selection is refreshed even if the target is already queued, because refresh also
      // stores the new part for the next comparison.
      if (edge->selection && !edge->selection->refresh()) continue;
      enqueue(*edge->target, node.height_);
    }
    for (const auto& watcher : node.watchers_) {
      if (watcher->queued) continue;
      watcher->queued = true;
      pendingWatchers.push_back(watcher);
    }
  }

  void drain() {
    draining = true;
    while (queuedCount > 0) {
      Node* node = popLowest();
      if (node == nullptr) break;
      bool changed = false;
      // A computation that throws leaves the cell's former value and edges in place, and its
      // dependants are not queued on its account.
      try {
        changed = node->recompute();
      } catch (const std::exception& error) {
        qWarning().noquote() << "[cells]" << node->name() << "failed to recompute:" << error.what();
      }
      if (changed) propagateFrom(*node);
    }
    draining = false;
  }

  // Recomputes what is queued, then calls the watchers of what changed.
  void run() {
    drain();
    if (flushing) return;  // the running flush calls the new watchers
    flushing = true;
    // Callbacks may append to the list, so the loop goes by index and holds its own copy of the
    // pointer, which also keeps a watcher alive that unsubscribes itself.
    for (std::size_t i = 0; i < pendingWatchers.size(); ++i) {
      const auto watcher = pendingWatchers[i];
      // Cleared before the call, so that a change made by the callback can queue this watcher
      // again.
      watcher->queued = false;
      if (watcher->active) watcher->fire();
    }
    pendingWatchers.clear();
    flushing = false;
    disposeUnused();
  }

  [[nodiscard]] bool busy() const { return draining || flushing || batchDepth > 0; }

  void disposeUnused() {
    if (busy()) return;
    while (!pendingDisposal.empty()) {
      Node* node = pendingDisposal.back();
      pendingDisposal.pop_back();
      node->disposePending_ = false;
      // A node may have gained a user while it waited; it then stays mounted.
      if (node->users_ == 0) node->unused();
    }
  }
};

namespace {
Engine& engine() {
  static Engine instance;
  return instance;
}
}  // namespace

Node::~Node() {
  // A node that goes while the engine is busy may still wait for disposal.
  if (disposePending_) std::erase(engine().pendingDisposal, this);
}

void Node::changed() {
  auto& e = engine();
  e.propagateFrom(*this);
  // A running drain or batch picks the change up.
  if (e.draining || e.batchDepth > 0) return;
  e.run();
}

// Until the outermost batch ends, changes only queue work, so computed cells already mounted still
// return their earlier values.
Batch::Batch() { ++engine().batchDepth; }

Batch::~Batch() {
  auto& e = engine();
  if (--e.batchDepth > 0 || e.draining) return;
  e.run();
}

void Node::raiseHeight(int height) {
  if (height <= height_) return;
  height_ = height;
  // Stops at dependants that are high enough: raising a node from 1 to 3 lifts a dependant at 2 to
  // 4, but leaves one at 5.
  for (auto* edge : dependants_) edge->target->raiseHeight(height_ + 1);
}

void Node::release() {
  if (--users_ > 0 || disposePending_) return;
  disposePending_ = true;
  auto& e = engine();
  e.pendingDisposal.push_back(this);
  e.disposeUnused();
}

namespace detail {

void addEdge(Edge& edge) {
  auto& list = edge.source->dependants_;
  edge.indexInSource = list.size();
  list.push_back(&edge);
  edge.source->retain();
}

void removeEdge(Edge& edge) {
  auto& list = edge.source->dependants_;
  const auto index = edge.indexInSource;
  // The last edge fills the gap, so removal takes constant time; its stored index must follow, or
  // its own removal would take out another edge.
  if (index + 1 != list.size()) {
    list[index] = list.back();
    list[index]->indexInSource = index;
  }
  list.pop_back();
  edge.source->release();
}

void subscribe(const std::shared_ptr<WatcherCore>& watcher) {
  watcher->node->watchers_.push_back(watcher);
  watcher->node->retain();
}

void unsubscribe(const std::shared_ptr<WatcherCore>& watcher) {
  if (!watcher->active) return;
  watcher->active = false;
  auto& list = watcher->node->watchers_;
  std::erase(list, watcher);
  watcher->node->release();
}

void releaseIfUnused(Node& node) {
  // Going up and down by one sends a node with no users through the disposal path and leaves one
  // with users as it was.
  node.retain();
  node.release();
}

}  // namespace detail

Reader::~Reader() {
  // Edges are left here only when the computation threw before takeEdges. They were never linked
  // to their sources, so removeEdge must not be used on them.
  for (const auto& edge : edges_) detail::releaseIfUnused(*edge->source);
}

void Reader::addEdge(Node& source, std::unique_ptr<detail::SelectionBase> selection) {
  auto edge = std::make_unique<detail::Edge>();
  edge->source = &source;
  edge->target = &target_;
  edge->selection = std::move(selection);
  // The target ends above its highest source: sources at 0 and 2 give 3.
  height_ = std::max(height_, source.height() + 1);
  edges_.push_back(std::move(edge));
}

void Scope::add(const std::shared_ptr<detail::WatcherCore>& core) {
  detail::subscribe(core);
  watchers_.push_back(core);
}

void Scope::clear() {
  auto watchers = std::move(watchers_);
  watchers_.clear();
  for (const auto& watcher : watchers) detail::unsubscribe(watcher);
}

namespace {
class ScopeHolder final : public QObject {
 public:
  explicit ScopeHolder(QObject* owner) : QObject(owner) {}
  Scope scope;
};
}  // namespace

Scope& scopeOf(QObject* owner) {
  for (auto* child : owner->children()) {
    // ScopeHolder declares no Q_OBJECT, so qobject_cast could not tell it from other children.
    if (auto* holder = dynamic_cast<ScopeHolder*>(child)) return holder->scope;
  }
  return (new ScopeHolder(owner))->scope;
}

}  // namespace cells
