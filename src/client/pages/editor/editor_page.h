#pragma once

// The text editor page: one text with a title, editable or read-only, with
// find, undo and redo, the selection toolbar and, where the owner allows,
// import from a URL or a file. The page stores nothing itself: the owner's
// save action gets the title and the text and decides when the page closes;
// the owner's leave check answers whether a back request may close it.
//
//   auto text = co_await BaseNavigator::push<QString>(this, new EditorPage({
//       .title = name, .content = yaml, .languages = {Language::yaml},
//       .onSave = [](QWidget* page, const QString&, const QString& text) { ... Navigator::of(page)->pop(text); },
//   }));

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/popup_menu_item_data.h"
#include "pages/editor/runtime/editor_runtime.h"
#include "pages/editor/text_menu.h"

class FindController;
class FindPanel;
class IconButton;
class QLineEdit;

class EditorPage final : public QWidget {
  Q_OBJECT
 public:
  using OnSave = std::function<void(QWidget* context, const QString& title, const QString& text)>;
  using OnPop = std::function<QCoro::Task<bool>(QWidget* context, QString title, QString text)>;
  struct Options {
    QString title;
    QString content;
    std::vector<Language> languages;
    bool titleEditable = false;
    bool supportRemoteDownload = false;
    // Absent: the page is read-only.
    OnSave onSave;
    OnPop onPop;
  };

  explicit EditorPage(Options options, QWidget* parent = nullptr);
  ~EditorPage() override;

  [[nodiscard]] bool readOnly() const { return readOnly_; }
  // Finished once the text given is shown: a long text is laid out away from
  // the window, which shows the page at once and the text when it is ready.
  [[nodiscard]] QFuture<void> opened() const { return opened_; }
  [[nodiscard]] QString currentTitle() const;
  [[nodiscard]] QString text() const;
  // Whether the text or the title differ from what the page was given.
  [[nodiscard]] bool isChanged() const;
  // How many changes of the text or the title were made so far: an owner
  // whose save ends later closes the page only when none came meanwhile.
  [[nodiscard]] std::uint64_t edits() const { return edits_; }

  // The more menu's entries as they stand now.
  [[nodiscard]] std::vector<PopupMenuItemData> menuItems();
  // Hands the title and the text to the owner's save action, the text decoded
  // away from the window; ends once it was handed over (or there was nothing
  // to save). A second press meanwhile does nothing.
  QCoro::Task<> save();
  QCoro::Task<> importFromUrl();
  QCoro::Task<> importFromFile();
  // The selection toolbar at `pos` (the editor's coordinates); nothing when it would be empty.
  void showTextMenu(QPoint pos);
  void hideTextMenu();
  // The back request: asks the owner's leave check; true when the page may close.
  QCoro::Task<bool> handlePop();

  [[nodiscard]] editor_runtime::CodeEditor* editor() const { return editor_; }
  [[nodiscard]] QLineEdit* titleField() const { return titleField_; }
  [[nodiscard]] IconButton* saveButton() const { return saveButton_; }
  [[nodiscard]] QWidget* menuButton() const { return menuBox_; }
  [[nodiscard]] FindController* findController() const { return find_; }
  [[nodiscard]] FindPanel* findPanel() const { return findPanel_; }
  [[nodiscard]] QWidget* textMenu() const { return textMenu_; }

 private:
  QWidget* buildAppBar();
  void onTextChanged();
  void onSelectionChanged();
  void refreshSave();
  // The whole text: copied here, decoded on a worker (a long text's decoding
  // would hold the window).
  [[nodiscard]] QCoro::Task<QString> wholeText();
  // The text replaced by `utf8`; ends when the new text is shown.
  QCoro::Task<> replaceText(QByteArray utf8);
  void runTextAction(TextMenuAction action);

  Options options_;
  bool readOnly_;
  editor_runtime::CodeEditor* editor_ = nullptr;
  FindController* find_;
  FindPanel* findPanel_ = nullptr;
  QLineEdit* titleField_ = nullptr;
  IconButton* saveButton_ = nullptr;
  QWidget* menuBox_ = nullptr;
  QPointer<QWidget> textMenu_;
  // The selection toolbar's first rebuild after showing keeps it open.
  bool textMenuFirstShow_ = true;
  bool settingSelection_ = false;
  // A save whose text is being decoded.
  bool saving_ = false;
  std::uint64_t edits_ = 0;
  QFuture<void> opened_;
};
