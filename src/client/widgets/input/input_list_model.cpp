/*
 * Holds the entries of an editable list or map, a snapshot of them from loading, and a selection
 * kept as a set of entry ids. The two factories number the entries and then copy them into the
 * snapshot, which change detection compares against and reset restores. Edits work on the entries
 * alone, and the final texts or pairs are read back in entry order.
 */
#include "widgets/input/input_list_model.h"

#include <algorithm>

#include "l10n/app_localizations.h"

InputListModel::Entry InputListModel::make(QString key, QString value) {
  // The counter only grows, even across a reset, so an id is not given out twice within one model.
  return {nextId_++, std::move(key), std::move(value)};
}

InputListModel InputListModel::fromList(const QStringList& items) {
  InputListModel model;
  model.kind_ = Kind::list;
  for (const QString& item : items) model.entries_.push_back(model.make({}, item));
  // Copied after numbering, so both sides share ids; the map comparison by id depends on that.
  model.origin_ = model.entries_;
  return model;
}

InputListModel InputListModel::fromMap(const MapEntries& entries) {
  InputListModel model;
  model.kind_ = Kind::map;
  for (const auto& [key, value] : entries) model.entries_.push_back(model.make(key, value));
  model.origin_ = model.entries_;
  return model;
}

int InputListModel::indexOf(quint64 id) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

const InputListModel::Entry* InputListModel::find(quint64 id) const {
  const int index = indexOf(id);
  // The pointer goes into the vector, so adding, removing or reordering entries can leave it
  // dangling.
  return index < 0 ? nullptr : &entries_[static_cast<std::size_t>(index)];
}

void InputListModel::toggleSelected(quint64 id) {
  if (!selection_.erase(id)) selection_.insert(id);
}

void InputListModel::selectAll() {
  std::set<quint64> all;
  for (const Entry& e : entries_) all.insert(e.id);
  // std::includes needs sorted ranges, which std::set provides. With no entries it is true, and
  // the selection ends up empty.
  const bool everything = std::includes(selection_.begin(), selection_.end(), all.begin(), all.end());
  selection_ = everything ? std::set<quint64>{} : all;
}

void InputListModel::deleteSelected() {
  std::erase_if(entries_, [this](const Entry& e) { return selection_.count(e.id) != 0; });
  selection_.clear();
}

void InputListModel::remove(quint64 id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  selection_.erase(id);
}

bool InputListModel::isChanged() const {
  if (entries_.size() != origin_.size()) return true;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Position counts too, so a reorder is a change unless a list swaps equal texts.
    if (kind_ == Kind::map ? entries_[i].id != origin_[i].id : entries_[i].value != origin_[i].value) return true;
  }
  return false;
}

void InputListModel::reset() {
  entries_ = origin_;
  selection_.clear();
}

void InputListModel::reorder(int oldIndex, int newIndex) {
  const int n = size();
  if (oldIndex < 0 || oldIndex >= n) return;
  // Taking the entry out shifts later ones up by one: in a, b, c, the move (0, 2) becomes 1 and
  // gives b, a, c.
  if (oldIndex < newIndex) --newIndex;
  // The check above rules out an empty list, so the upper bound is at least 0.
  newIndex = std::clamp(newIndex, 0, n - 1);
  Entry moved = entries_[static_cast<std::size_t>(oldIndex)];
  entries_.erase(entries_.begin() + oldIndex);
  entries_.insert(entries_.begin() + newIndex, std::move(moved));
}

void InputListModel::addOrEdit(std::optional<quint64> editing, const QString& key, const QString& value) {
  Entry entry = make(kind_ == Kind::map ? key : QString(), value);
  const int index = editing ? indexOf(*editing) : -1;
  // Covers both a plain add and an edited id that is no longer in the entries.
  if (index < 0) {
    entries_.push_back(std::move(entry));
    return;
  }
  // The edited entry's selection stays with it.
  if (selection_.erase(*editing)) selection_.insert(entry.id);
  // The replacement carries a new id, so the old one finds nothing from here on.
  entries_[static_cast<std::size_t>(index)] = std::move(entry);
}

std::optional<QString> InputListModel::uniqueError(const QString& text, std::optional<quint64> editing,
                                                   const QString& label) const {
  const auto textOf = [this](const Entry& e) -> const QString& { return kind_ == Kind::map ? e.key : e.value; };
  if (editing) {
    if (const Entry* edited = find(*editing); edited && textOf(*edited) == text) return std::nullopt;
  }
  const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return textOf(e) == text; });
  if (!taken) return std::nullopt;
  return AppLocalizations::current().existsTip(label);
}

QStringList InputListModel::list() const {
  QStringList result;
  result.reserve(size());
  for (const Entry& e : entries_) result.push_back(e.value);
  return result;
}

InputListModel::MapEntries InputListModel::map() const {
  MapEntries result;
  for (const Entry& e : entries_) {
    // A map keeps one value per key: a later duplicate replaces the earlier one in its place.
    const auto it = std::find_if(result.begin(), result.end(), [&](const auto& kv) { return kv.first == e.key; });
    if (it != result.end()) it->second = e.value; else result.emplace_back(e.key, e.value);
  }
  return result;
}
