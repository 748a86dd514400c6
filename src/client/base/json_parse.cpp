#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_parse.h"

// The reader behind jsonio::parse. The ordered map inserts each key after a
// search of the keys before it, and its entries (whose keys are const) are
// copied, not moved, whenever its storage grows: a document's large members
// were copied whole several times while their object was read. Here the members
// of an open object gather in a list of movable pairs and become the object once
// it closes, so every value is built once, in place, and never copied.

namespace {

using Members = Json::object_t::Container;
using Gathered = std::vector<std::pair<std::string, Json>>;

// The ordered map's result for repeated keys: the first position, the last value.
Json::object_t toObject(Gathered& gathered) {
  Json::object_t object;
  auto& out = static_cast<Members&>(object);
  out.reserve(gathered.size());
  bool repeated = false;
  if (gathered.size() <= 16) {
    for (std::size_t i = 1; i < gathered.size() && !repeated; ++i)
      for (std::size_t j = 0; j < i && !repeated; ++j) repeated = gathered[i].first == gathered[j].first;
  } else {
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(gathered.size());
    for (std::size_t i = 0; i < gathered.size() && !repeated; ++i)
      repeated = !seen.emplace(gathered[i].first, i).second;
  }
  if (!repeated) {
    for (auto& [key, value] : gathered) out.emplace_back(std::move(key), std::move(value));
    return object;
  }
  // Keyed by views of the gathered keys, which stay in place (this rare path copies them).
  std::unordered_map<std::string_view, std::size_t> position;
  for (auto& [key, value] : gathered) {
    const auto it = position.find(key);
    if (it != position.end()) {
      out[it->second].second = std::move(value);
    } else {
      position.emplace(key, out.size());
      out.emplace_back(key, std::move(value));
    }
  }
  return object;
}

class Builder {
 public:
  explicit Builder(std::size_t maxDepth) : maxDepth_(maxDepth) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return put(value); }
  bool string(std::string& value) { return put(std::move(value)); }
  bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool key(std::string& name) {
    Gathered& members = frames_[depth_ - 1].members;
    members.emplace_back(std::move(name), nullptr);
    slot_ = &members.back().second;
    return true;
  }
  bool end_object() {
    Frame& frame = frames_[--depth_];
    *frame.target = Json(toObject(frame.members));
    // The list keeps its room for the next object at this depth.
    frame.members.clear();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_array() {
    --depth_;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // The message never quotes the text: it may hold passwords and tokens.
    error_ = "invalid JSON at byte " + std::to_string(position) + ": " + jsonio::parseErrorText(e);
    return false;
  }

  Json& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  // An open container: where it goes, and for an object its members so far.
  // An array's items go straight into the array at `target`.
  struct Frame {
    Json* target = nullptr;
    bool object = false;
    Gathered members;
  };

  // Places a value where the parser stands and returns where it went. Nothing
  // points into a list that can still grow: an object's list grows only between
  // its members, an array only between its items.
  template <class V>
  Json* place(V&& value) {
    if (depth_ == 0) {
      root_ = Json(std::forward<V>(value));
      return &root_;
    }
    const Frame& frame = frames_[depth_ - 1];
    if (!frame.object) {
      auto& items = frame.target->get_ref<Json::array_t&>();
      items.emplace_back(std::forward<V>(value));
      return &items.back();
    }
    *slot_ = Json(std::forward<V>(value));
    return slot_;
  }

  template <class V>
  bool put(V&& value) {
    place(std::forward<V>(value));
    return true;
  }

  bool open(Json::value_t kind) {
    if (depth_ >= maxDepth_) {
      error_ = "JSON nested deeper than " + std::to_string(maxDepth_) + " levels";
      return false;
    }
    Json* target = place(Json(kind));
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& frame = frames_[depth_++];
    frame.target = target;
    frame.object = kind == Json::value_t::object;
    return true;
  }

  std::size_t maxDepth_;
  Json root_;
  // frames_[0, depth_) are open; the ones above keep their lists' room.
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  Json* slot_ = nullptr;
  std::string error_;
};

}  // namespace

namespace jsonio {

Json parse(std::string_view text) { return parse(text, std::numeric_limits<std::size_t>::max()); }

Json parse(std::string_view text, std::size_t maxDepth) {
  Builder builder(maxDepth);
  if (!Json::sax_parse(text.begin(), text.end(), &builder))
    throw JsonReadError(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  return std::move(builder.root());
}

}  // namespace jsonio
