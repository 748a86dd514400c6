#include "core/json_line_parser.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Members = Json::object_t::Container;

// Keeps the first position and the last value of every repeated key, as the
// ordered map's own inserts do.
void mergeRepeatedKeys(Json& object) {
  auto& members = static_cast<Members&>(object.get_ref<Json::object_t&>());
  if (members.size() < 2) return;
  bool repeated = false;
  if (members.size() <= 16) {
    for (std::size_t i = 1; i < members.size() && !repeated; ++i)
      for (std::size_t j = 0; j < i && !repeated; ++j) repeated = members[i].first == members[j].first;
  } else {
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(members.size());
    for (std::size_t i = 0; i < members.size() && !repeated; ++i)
      repeated = !seen.emplace(members[i].first, i).second;
  }
  if (!repeated) return;

  Json::object_t merged;
  auto& out = static_cast<Members&>(merged);
  out.reserve(members.size());
  // Keyed by views of the source keys, which stay in place while `out` grows.
  std::unordered_map<std::string_view, std::size_t> position;
  for (auto& [key, value] : members) {
    const auto it = position.find(key);
    if (it != position.end()) {
      out[it->second].second = std::move(value);
    } else {
      position.emplace(key, out.size());
      out.emplace_back(key, std::move(value));
    }
  }
  object = Json(std::move(merged));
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

  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(std::string& name) {
    auto& members = static_cast<Members&>(stack_.back()->get_ref<Json::object_t&>());
    members.emplace_back(std::move(name), nullptr);
    slot_ = &members.back().second;
    return true;
  }
  bool end_object() {
    mergeRepeatedKeys(*stack_.back());
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // The message never quotes the line: a kernel reply may hold passwords and tokens.
    error_ = "invalid JSON at byte " + std::to_string(position) + ": " + jsonio::parseErrorText(e);
    return false;
  }

  Json& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  // Places a value where the parser stands and returns where it went.
  template <class V>
  Json* place(V&& value) {
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(value));
      return &root_;
    }
    Json& container = *stack_.back();
    if (container.is_array()) {
      auto& items = container.get_ref<Json::array_t&>();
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

  bool open(Json&& empty) {
    if (stack_.size() >= maxDepth_) {
      error_ = "JSON nested deeper than " + std::to_string(maxDepth_) + " levels";
      return false;
    }
    stack_.push_back(place(std::move(empty)));
    return true;
  }

  std::size_t maxDepth_;
  Json root_;
  std::vector<Json*> stack_;
  Json* slot_ = nullptr;
  std::string error_;
};

}  // namespace

Json parseJsonLine(std::string_view text, std::size_t maxDepth) {
  Builder builder(maxDepth);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    throw JsonReadError(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  }
  return std::move(builder.root());
}
