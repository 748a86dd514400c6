#include "pages/editor/editor_page.h"

#include <QFuture>
#include <QLineEdit>
#include <QPromise>
#include <QStringDecoder>
#include <QUrl>
#include <memory>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/string_ext.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "common/picker.h"
#include "common/request.h"
#include "l10n/app_localizations.h"
#include "l10n/file_texts.h"
#include "pages/editor/code_editor.h"
#include "pages/editor/find_controller.h"
#include "pages/editor/find_panel.h"
#include "providers/computed_cells.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/icons/icon.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/popup/common_popup.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/theme/code_palette.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// A future that the returned callback finishes (also when the callback is
// only dropped unrun, as an editor that closes first may do).
std::pair<QFuture<void>, std::function<void()>> whenCalled() {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  return {future, [promise] { promise->finish(); }};
}

constexpr int kTitleMaxLength = 20;
constexpr int kRightPadding = 16;
constexpr int kActionGap = 4;
constexpr int kActionsEnd = 8;
constexpr int kFindHeight = 52 + 8;
constexpr int kFindHeightMobile = 104 + 8;
constexpr int kTextMenuGap = 8;
constexpr double kPointsPerInch = 72.0;
// Room for keys typed while the memory for a copy of the text is made.
constexpr qsizetype kCopyRoom = 64 * 1024;

editor_runtime::CodeLanguage codeLanguage(const std::vector<Language>& languages) {
  if (languages.empty()) return editor_runtime::CodeLanguage::plain;
  switch (languages.front()) {
    case Language::yaml:
      return editor_runtime::CodeLanguage::yaml;
    case Language::javaScript:
      return editor_runtime::CodeLanguage::javaScript;
    case Language::json:
      return editor_runtime::CodeLanguage::json;
  }
  return editor_runtime::CodeLanguage::plain;
}

// The text, or none when it is not UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// Whether a downloaded answer or a picked file is text: UTF-8 with no NUL
// characters (which no configuration or script has).
bool isText(const QByteArray& bytes) { return !bytes.contains('\0') && decodeUtf8(bytes).has_value(); }

}  // namespace

EditorPage::EditorPage(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), readOnly_(!options_.onSave), find_(new FindController(this)) {
  auto* body = new QWidget();
  const bool mobile = cells::read(isMobileViewProvider());
  findPanel_ = new FindPanel(find_, mobile, mobile ? kFindHeightMobile : kFindHeight);
  editor_ = createCodeEditor(nullptr);
  if (editor_) {
    QWidget* view = editor_->widget();
    editor_->setScrollBars(new CommonScrollBar(Qt::Vertical), new CommonScrollBar(Qt::Horizontal));
    editor_->setRightPadding(kRightPadding);
    editor_->setReadOnly(readOnly_);
    view->setFocusPolicy(readOnly_ ? Qt::NoFocus : Qt::StrongFocus);
    editor_->setHandlers({.textChanged = [this] { onTextChanged(); },
                          .selectionChanged = [this] { onSelectionChanged(); },
                          .contextMenu = [this](QPoint pos) { showTextMenu(pos); }});
    onThemeChanged(view, [this, view] {
      // The editor sizes its text in points.
      QFont font = theme().style(TextRole::bodyLarge).toJetBrainsMono().font;
      if (font.pointSizeF() <= 0 && font.pixelSize() > 0) {
        font.setPointSizeF(font.pixelSize() * kPointsPerInch / view->logicalDpiY());
      }
      editor_->setStyle(codeLanguage(options_.languages), font, atomOneLight());
    });
    // The colouring is set up before the text arrives: set up afterwards, it
    // would colour the whole text once more (seconds for a long profile). The
    // text is laid out away from the window, as an import is.
    auto [opened, shown] = whenCalled();
    opened_ = opened;
    editor_->setText(options_.content, std::move(shown));
    Column{Margins{0}, findPanel_, Item{view, 1}}.attachTo(body);
  } else {
    opened_ = QtFuture::makeReadyFuture();
    Column{Margins{0}, findPanel_, Stretch{}}.attachTo(body);
  }
  if (editor_) {
    // The find controller reads the text only when a search needs it, as a
    // save does: a long text's copy and decoding would hold the window.
    find_->setTextSource([this] { return wholeText(); });
  } else {
    find_->setText(options_.content);
  }
  connect(find_, &FindController::currentChanged, this, [this] {
    // By its place in the editor's UTF-8: found at once in a long text.
    const auto match = find_->currentUtf8();
    if (!editor_ || !match) return;
    settingSelection_ = true;
    editor_->setUtf8Selection(match->start, match->end);
    settingSelection_ = false;
  });
  cells::watch(this, isMobileViewProvider(), [this](bool isMobile) {
    findPanel_->setMobile(isMobile, isMobile ? kFindHeightMobile : kFindHeight);
  });

  auto* scaffold = new CommonScaffold({.body = body, .appBar = buildAppBar()});
  auto* scope = new CommonPopScope(scaffold, [self = QPointer<EditorPage>(this)]() -> QCoro::Task<bool> {
    if (!self) co_return true;
    auto awaited0 = self->handlePop();
    co_return co_await std::move(awaited0);
  });
  Column{Margins{0}, scope}.attachTo(this);
  refreshSave();
}

EditorPage::~EditorPage() { hideTextMenu(); }

QWidget* EditorPage::buildAppBar() {
  const auto l10n = AppLocalizations::current();
  auto* bar = new QWidget();
  bar->setFixedHeight(metrics::kAppBarHeight);
  auto* back = new IconButton(Icons::arrowBack);
  connect(back, &QAbstractButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) navigator->handleBack();
  });
  titleField_ = new QLineEdit(options_.title);
  titleField_->setFrame(false);
  titleField_->setMaxLength(kTitleMaxLength);
  titleField_->setPlaceholderText(l10n.unnamed());
  titleField_->setEnabled(options_.titleEditable);
  onThemeChanged(titleField_, [field = titleField_] {
    field->setFont(theme().font(TextRole::titleLarge));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, theme().scheme().onSurface);
    palette.setColor(QPalette::Base, Qt::transparent);
    QColor hint = theme().scheme().onSurface;
    hint.setAlpha(metrics::kAlpha60);
    palette.setColor(QPalette::PlaceholderText, hint);
    palette.setColor(QPalette::Disabled, QPalette::Text, theme().scheme().onSurface);
    field->setPalette(palette);
  });
  connect(titleField_, &QLineEdit::textChanged, this, [this] {
    ++edits_;
    refreshSave();
  });

  if (!readOnly_) {
    saveButton_ = new IconButton(QStringLiteral("save"));
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { runDetached(save(), QStringLiteral("Saving the text")); });
  }
  menuBox_ = new CommonPopupBox(
      [](const CommonPopupBox::Open& open) {
        auto* more = new IconButton(Icons::more);
        QObject::connect(more, &QAbstractButton::clicked, more, [open] { open({}); });
        return more;
      },
      [this] { return new CommonPopupMenu(menuItems()); });
  auto* actions = new QWidget();
  Row{Margins(0, 0, kActionsEnd, 0), Spacing{kActionGap}, saveButton_ ? BoxItem{saveButton_} : BoxItem{Space{0}},
      menuBox_}
      .attachTo(actions);
  Row{Margins(metrics::kActionSpace, 0, 0, 0), Spacing{metrics::kActionSpace}, back, Item{titleField_, 1}, actions}
      .attachTo(bar);
  return bar;
}

QString EditorPage::currentTitle() const { return titleField_->text(); }
QString EditorPage::text() const { return editor_ ? editor_->text() : options_.content; }

bool EditorPage::isChanged() const {
  if (currentTitle() != options_.title) return true;
  // The editor compares without copying the text: typing stays immediate in a long text.
  return editor_ ? editor_->isModified() : false;
}

void EditorPage::refreshSave() {
  if (saveButton_) saveButton_->setEnabled(isChanged());
}

QCoro::Task<QString> EditorPage::wholeText() {
  if (!editor_) co_return options_.content;
  QPointer<EditorPage> self(this);
  // New memory is mapped a page at a time as it is first written, which for a
  // long text takes longer than the copy itself: the room is made on a
  // worker, with some to spare for keys typed meanwhile.
  // It comes back beside the task's result, not as it: a result stays shared
  // with the task until the task is let go, and the copy into a shared array
  // would take new memory here after all.
  auto room = std::make_shared<QByteArray>();
  auto making = QtConcurrent::run([room, size = editor_->utf8Length() + kCopyRoom] { *room = QByteArray(size, '\0'); });
  co_await std::move(making);
  if (!self) co_return QString();
  QByteArray bytes = std::move(*room);
  editor_->copyUtf8Text(bytes);
  auto decoding = QtConcurrent::run([bytes = std::move(bytes)] { return QString::fromUtf8(bytes); });
  co_return co_await std::move(decoding);
}

QCoro::Task<> EditorPage::save() {
  if (readOnly_ || saving_ || !isChanged() || !options_.onSave) co_return;
  QPointer<EditorPage> self(this);
  saving_ = true;
  const QString title = currentTitle();
  auto decoding = wholeText();
  const QString text = co_await std::move(decoding);
  if (!self) co_return;
  saving_ = false;
  options_.onSave(this, title, text);
}

void EditorPage::onTextChanged() {
  ++edits_;
  find_->textChanged();
  refreshSave();
  onSelectionChanged();
}

void EditorPage::onSelectionChanged() {
  if (!textMenu_) return;
  if (textMenuFirstShow_) {
    textMenuFirstShow_ = false;
    return;
  }
  if (!editor_ || editor_->selectedText().isEmpty()) hideTextMenu();
}

std::vector<PopupMenuItemData> EditorPage::menuItems() {
  const auto l10n = AppLocalizations::current();
  QPointer<EditorPage> self(this);
  std::vector<PopupMenuItemData> items;
  items.push_back({.label = l10n.search(), .onPressed = [self] {
                     if (!self) return;
                     self->find_->open();
                     // Keys typed straight after it go into the query.
                     self->findPanel_->focusField();
                   },
                   .icon = Icons::search});
  const bool canUndo = editor_ && editor_->canUndo();
  const bool canRedo = editor_ && editor_->canRedo();
  items.push_back({.label = l10n.undo(),
                   .onPressed = canUndo ? std::function<void()>([self] {
                     if (self && self->editor_) self->editor_->undo();
                   })
                                        : std::function<void()>(),
                   .icon = QStringLiteral("undo")});
  items.push_back({.label = l10n.redo(),
                   .onPressed = canRedo ? std::function<void()>([self] {
                     if (self && self->editor_) self->editor_->redo();
                   })
                                        : std::function<void()>(),
                   .icon = QStringLiteral("redo")});
  if (options_.supportRemoteDownload && !readOnly_) {
    items.push_back({.label = l10n.externalFetch(),
                     .icon = QStringLiteral("arrow_downward"),
                     .subItems = {{.label = l10n.importUrl(),
                                   .onPressed =
                                       [self] {
                                         if (self) self->importFromUrl();
                                       }},
                                  {.label = l10n.importFile(), .onPressed = [self] {
                                     if (self) self->importFromFile();
                                   }}}});
  }
  return items;
}

QCoro::Task<> EditorPage::replaceText(QByteArray utf8) {
  if (!editor_) co_return;
  // Told when the text is shown, or when the editor closes first.
  auto [shown, tell] = whenCalled();
  editor_->replaceText(std::move(utf8), std::move(tell));
  co_await shown;
}

QCoro::Task<> EditorPage::importFromUrl() {
  QPointer<EditorPage> self(this);
  const auto l10n = AppLocalizations::current();
  auto awaited1 = showInputDialog(
      this, {.title = l10n.import(),
             .labelText = l10n.url(),
             .validator = [](const QString& value) -> std::optional<QString> {
               const auto texts = AppLocalizations::current();
               if (value.isEmpty()) return texts.emptyTip(texts.value());
               if (!StringExtension::isUrl(value)) return texts.urlTip(texts.value());
               return std::nullopt;
             }});
  const auto url = co_await std::move(awaited1);
  if (!self || !url) co_return;
  QString refusal;
  try {
    auto fetch = request().getFileResponseForUrl(QUrl(*url));
    HttpResponse response = co_await std::move(fetch);
    if (!self) co_return;
    // A body of many megabytes is checked and decoded away from the interface thread.
    QByteArray body = std::move(response.body);
    auto checking = QtConcurrent::run([&body] { return isText(body); });
    const bool text = co_await std::move(checking);
    if (!self) co_return;
    if (text) {
      auto replacing = self->replaceText(std::move(body));
      co_await std::move(replacing);
      co_return;
    }
    refusal = AppLocalizations::current().importNotText();
  } catch (const std::exception& error) {
    // A failed download (an error status, a refused connection, a body past
    // the limit) leaves the text as it was; its reason is a clause.
    refusal = file_texts::importFailed(QString::fromUtf8(error.what()));
  }
  if (!self) co_return;
  // The text stays; the user learns why nothing was imported.
  auto told = showMessageDialog(self, refusal, AppLocalizations::current().tip(), false);
  co_await std::move(told);
}

QCoro::Task<> EditorPage::importFromFile() {
  QPointer<EditorPage> self(this);
  QString refusal;
  try {
    auto dialog = picker().pickerFile();
    std::optional<PickedFile> picked = co_await std::move(dialog);
    if (!self || !picked) co_return;
    // A file of many megabytes is checked and decoded away from the interface thread.
    auto checking = QtConcurrent::run([bytes = &picked->bytes] { return isText(*bytes); });
    const bool text = co_await std::move(checking);
    if (!self) co_return;
    if (text) {
      auto replacing = self->replaceText(std::move(picked->bytes));
      co_await std::move(replacing);
      co_return;
    }
    refusal = file_texts::importFileNotText(picked->name);
  } catch (const std::exception& error) {
    // A file that cannot be read (missing, a folder, not allowed, past the
    // size limit); its reason is a clause.
    refusal = file_texts::importFailed(QString::fromUtf8(error.what()));
  }
  if (!self) co_return;
  // The text stays; the user learns why nothing was imported.
  auto told = showMessageDialog(self, refusal, AppLocalizations::current().tip(), false);
  co_await std::move(told);
}

void EditorPage::showTextMenu(QPoint pos) {
  hideTextMenu();
  if (!editor_) return;
  const auto entries = textMenuEntries(editor_->selectedText(), editor_->text(), readOnly_);
  if (entries.empty()) return;
  std::vector<QWidget*> buttons;
  for (const TextMenuAction action : entries) {
    auto* button = new TextButton(textMenuLabel(action));
    connect(button, &QAbstractButton::clicked, this, [this, action] {
      runTextAction(action);
      hideTextMenu();
    });
    buttons.push_back(button);
  }
  QWidget* row = Row{buttons}.widget();
  auto* menu = new CommonCard(row, {.type = CommonCardType::filled}, this);
  menu->adjustSize();
  // Above the selection's start, or below its end when there is no room.
  QWidget* view = editor_->widget();
  const QRect start = editor_->selectionStartRect();
  const QRect end = editor_->selectionEndRect();
  QPoint at = view->mapTo(this, editor_->selectedText().isEmpty() ? pos : start.topLeft());
  at.ry() -= menu->height() + kTextMenuGap;
  if (at.y() < 0) at = view->mapTo(this, editor_->selectedText().isEmpty() ? pos : end.bottomLeft()) +
                       QPoint(0, kTextMenuGap);
  at.setX(std::clamp(at.x(), 0, std::max(0, width() - menu->width())));
  menu->move(at);
  menu->show();
  menu->raise();
  textMenu_ = menu;
  textMenuFirstShow_ = true;
}

void EditorPage::hideTextMenu() {
  if (textMenu_) textMenu_->deleteLater();
  textMenu_ = nullptr;
  textMenuFirstShow_ = true;
}

void EditorPage::runTextAction(TextMenuAction action) {
  if (!editor_) return;
  switch (action) {
    case TextMenuAction::copy:
      editor_->copy();
      break;
    case TextMenuAction::paste:
      if (!readOnly_) editor_->paste();
      break;
    case TextMenuAction::cut:
      if (!readOnly_) editor_->cut();
      break;
    case TextMenuAction::selectAll:
      editor_->selectAll();
      break;
  }
}

QCoro::Task<bool> EditorPage::handlePop() {
  hideTextMenu();
  if (!options_.onPop) co_return true;
  QPointer<EditorPage> self(this);
  auto decoding = wholeText();
  QString text = co_await std::move(decoding);
  if (!self) co_return true;
  auto awaited2 = options_.onPop(this, currentTitle(), std::move(text));
  const bool mayClose = co_await std::move(awaited2);
  co_return self && mayClose;
}
