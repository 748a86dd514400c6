#pragma once

// The editing state of a list page (texts) or a map page (key/value entries):
// the current entries, those the page was opened with, and the selection.
// Every entry has an identity of its own, so with equal texts in the list,
// selecting, deleting and editing act on the one entry touched.
//
//   InputListModel model(InputListModel::fromList({"a", "b"}));
//   model.toggleSelected(model.entries()[0].id);
//   model.deleteSelected();
//   model.list();   // {"b"}

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class InputListModel {
 public:
  struct Entry {
    quint64 id = 0;
    QString key;    // map pages only
    QString value;
  };
  using MapEntries = std::vector<std::pair<QString, QString>>;

  enum class Kind { list, map };

  [[nodiscard]] static InputListModel fromList(const QStringList& items);
  [[nodiscard]] static InputListModel fromMap(const MapEntries& entries);

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  [[nodiscard]] int size() const { return static_cast<int>(entries_.size()); }
  [[nodiscard]] int indexOf(quint64 id) const;
  [[nodiscard]] const Entry* find(quint64 id) const;

  // Selection.
  [[nodiscard]] const std::set<quint64>& selection() const { return selection_; }
  [[nodiscard]] bool isSelected(quint64 id) const { return selection_.count(id) != 0; }
  [[nodiscard]] bool isSelecting() const { return !selection_.empty(); }
  void toggleSelected(quint64 id);
  // Everything, or nothing when everything is already selected.
  void selectAll();
  void clearSelection() { selection_.clear(); }
  // Removes the selected entries in one step and empties the selection.
  void deleteSelected();
  // Removes one entry (and takes it out of the selection).
  void remove(quint64 id);

  // Whether the entries differ from those the page was opened with: by text on
  // a list page; by entry identity on a map page (an edited entry counts as a
  // change even with the same key and value).
  [[nodiscard]] bool isChanged() const;
  void reset();

  // Moves the entry at `oldIndex` to where the list reports `newIndex` (the
  // index before the entry is taken out: moving down by one is (0, 2)).
  void reorder(int oldIndex, int newIndex);

  // Adds at the end, or replaces the entry `editing` in its place.
  void addOrEdit(std::optional<quint64> editing, const QString& key, const QString& value);

  // "Current <label> already exists" unless no other entry has the text (list
  // pages: the value; map pages: the key) or it is the edited entry's own.
  [[nodiscard]] std::optional<QString> uniqueError(const QString& text, std::optional<quint64> editing,
                                                   const QString& label) const;

  [[nodiscard]] QStringList list() const;
  [[nodiscard]] MapEntries map() const;

 private:
  Entry make(QString key, QString value);

  Kind kind_ = Kind::list;
  std::vector<Entry> entries_;
  std::vector<Entry> origin_;
  std::set<quint64> selection_;
  quint64 nextId_ = 1;
};
