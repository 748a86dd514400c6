#include "widgets/input/input_dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/string_ext.h"
#include "l10n/app_localizations.h"
#include "widgets/dialog/return_mark.h"
#include "widgets/theme/metrics.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/theme/theme.h"

namespace {

// The field's editor. Qt 6.4 reads the first format of pasted data without
// asking whether there is one, so a paste of data in no format (what the
// system clipboard gives once the program that copied has gone) would crash:
// such data brings nothing.
class FieldEditor final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override {
    return source && !source->formats().isEmpty() && QPlainTextEdit::canInsertFromMimeData(source);
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (source && !source->formats().isEmpty()) QPlainTextEdit::insertFromMimeData(source);
  }
};

}  // namespace

OutlinedTextField::OutlinedTextField(Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      label_(new QLabel(options_.label, this)),
      editor_(new FieldEditor(this)),
      suffix_(new QLabel(options_.suffixText, this)),
      errorLabel_(new QLabel(this)) {
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setPlainText(options_.text);
  editor_->setPlaceholderText(options_.hintText);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setTabChangesFocus(true);
  editor_->viewport()->setAutoFillBackground(false);
  editor_->setAutoFillBackground(false);
  editor_->document()->setDocumentMargin(0);
  editor_->installEventFilter(this);
  editor_->moveCursor(QTextCursor::End);
  showSuffix();
  label_->setVisible(!options_.label.isEmpty());
  errorLabel_->setWordWrap(true);
  errorLabel_->hide();
  // A dialog keeps the whole field, its error line too, in view while it has the keyboard.
  markFieldUnit(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(metrics::kFieldErrorGap);
  column->addWidget(label_);
  auto* frameRow = new QHBoxLayout();
  frameRow->setContentsMargins(metrics::kFieldPaddingX, metrics::kFieldPaddingY, metrics::kFieldPaddingX,
                               metrics::kFieldPaddingY);
  frameRow->addWidget(editor_, 1);
  frameRow->addWidget(suffix_);
  if (options_.trailing) frameRow->addWidget(options_.trailing, 0, Qt::AlignVCenter);
  frameRow_ = frameRow;
  column->addLayout(frameRow);
  column->addWidget(errorLabel_);

  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    fitHeight();
    showSuffix();
    if (options_.mode == ValidationMode::onUserInteraction) {
      interacted_ = true;
      validate();
    } else {
      showLineBreak();
    }
  });
  bindText(label_, {.role = TextRole::bodySmall, .color = &ColorScheme::onSurfaceVariant});
  bindText(suffix_, {.role = TextRole::bodyLarge, .color = &ColorScheme::onSurfaceVariant});
  bindText(errorLabel_, {.role = TextRole::bodySmall, .color = &ColorScheme::error});
  bindText(editor_, {.role = TextRole::bodyLarge, .hint = &ColorScheme::onSurfaceVariant});
  QPalette clear = editor_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  editor_->setPalette(clear);
  onThemeChanged(this, [this] { fitHeight(); });
  // A text kept from before fields held one line shows its fault at once.
  showLineBreak();
}

QString OutlinedTextField::text() const { return editor_->toPlainText(); }

void OutlinedTextField::showSuffix() {
  const QString suffix = options_.suffixFor ? options_.suffixFor(text()) : options_.suffixText;
  if (suffix_->text() != suffix) suffix_->setText(suffix);
  suffix_->setVisible(!suffix.isEmpty());
}
void OutlinedTextField::setText(const QString& text) { editor_->setPlainText(text); }

void OutlinedTextField::fitHeight() {
  const QFontMetrics fm(editor_->font());
  int lines = 0;
  for (QTextBlock block = editor_->document()->begin(); block.isValid(); block = block.next()) {
    lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
  }
  // A refused line break shows with the lines around it, never as the empty line after it.
  const int maxLines = lineBreakError() ? std::max(options_.maxLines, metrics::kRefusedBreakMaxLines) : options_.maxLines;
  lines = std::clamp(lines, 1, std::max(1, maxLines));
  // A one-line field never shows a bar, even when a fallback font's glyphs stand taller than the line.
  const bool scrolls = maxLines > 1 && lines >= maxLines;
  editor_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The editor lays each line out as tall as the font (ascent and descent),
  // which may stand taller than the line spacing: a field of several lines
  // that counted by the spacing alone would cut its last line and scroll its
  // first away.
  const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(editor_->font()).height()));
  const int height = std::max(lines * fm.lineSpacing() + 2, lines * lineHeight);
  if (editor_->height() == height && editor_->minimumHeight() == height) return;
  editor_->setFixedHeight(height);
  Q_EMIT heightChanged();
}

bool OutlinedTextField::submits() const {
  return isSignalConnected(QMetaMethod::fromSignal(&OutlinedTextField::submitted));
}

bool OutlinedTextField::validate() {
  if (auto broken = lineBreakError()) {
    showError(std::move(broken));
  } else {
    showError(options_.validator ? options_.validator(text()) : std::nullopt);
  }
  return !error_;
}

std::optional<QString> OutlinedTextField::lineBreakError() const {
  if (!options_.oneLine || !StringExtension::hasLineBreak(text())) return std::nullopt;
  return AppLocalizations::current().oneLineTip(*options_.oneLine);
}

void OutlinedTextField::showLineBreak() {
  if (!options_.oneLine) return;
  if (auto broken = lineBreakError()) {
    showError(std::move(broken));
  } else if (error_ && *error_ == AppLocalizations::current().oneLineTip(*options_.oneLine)) {
    // Any other fault is told when this field's checks run.
    showError(std::nullopt);
  }
}

void OutlinedTextField::showError(std::optional<QString> error) {
  const bool wasShown = errorLabel_->isVisibleTo(this);
  error_ = std::move(error);
  errorLabel_->setText(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
  update();
  if (wasShown != error_.has_value()) Q_EMIT heightChanged();
}

bool OutlinedTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      if (submits()) {
        Q_EMIT submitted();
        return true;
      }
      // Nobody submits from here: a text of several lines takes the line
      // break; a one-line field passes Return on to the dialog around it,
      // which presses its marked button.
      if (options_.maxLines > 1 && !options_.oneLine) return false;
      key->ignore();
      return true;
    }
  }
  // A new width wraps the text anew: counted once the editor has laid it out.
  if (watched == editor_ && event->type() == QEvent::Resize && options_.maxLines > 1 &&
      static_cast<QResizeEvent*>(event)->size().width() != static_cast<QResizeEvent*>(event)->oldSize().width()) {
    QMetaObject::invokeMethod(this, &OutlinedTextField::fitHeight, Qt::QueuedConnection);
  }
  if (watched == editor_ && event->type() == QEvent::FocusIn) {
    // Whether Return belongs to the text (a line break) or to the dialog, told as the toolkit tells it.
    const Qt::InputMethodHints hints = editor_->inputMethodHints() & ~Qt::ImhMultiLine;
    editor_->setInputMethodHints(!submits() && options_.maxLines > 1 && !options_.oneLine ? hints | Qt::ImhMultiLine
                                                                                          : hints);
  }
  if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    if (event->type() == QEvent::FocusOut && options_.mode == ValidationMode::onUnfocus) validate();
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void OutlinedTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme(this);
  const QRect frame = frameRect();
  const bool focused = editor_->hasFocus();
  const QColor color = error_ ? s.error : (focused ? s.primary : s.outline);
  painter.setPen(QPen(color, focused || error_ ? 2 : 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), metrics::kFieldRadius, metrics::kFieldRadius);
}

QRect OutlinedTextField::frameRect() const {
  // The row inside the outline, with its paddings: the text, the suffix and the trailing control.
  QRect frame = frameRow_->geometry();
  frame.setLeft(0);
  frame.setRight(width() - 1);
  return frame;
}

void DialogShell::setFrame(CommonDialog* frame) {
  frame_ = frame;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
}

void DialogShell::setViewSize(const QSize& size) {
  // A frame that takes another size asks through this shell's layout; asking
  // here as well would ask again for the same size each time the layer places it.
  if (frame_) frame_->setViewSize(size);
}

void DialogShell::refit() {
  if (!frame_) return;
  if (QWidget* layout = frame_->content()) {
    if (layout->layout()) layout->layout()->activate();
  }
  frame_->setViewSize(frame_->viewSize());
  // Inside a modal layer: the layer's content box takes the new size, centred.
  QWidget* host = parentWidget();
  QWidget* area = host ? host->parentWidget() : nullptr;
  if (!area) return;
  QRect target(QPoint(), sizeHint().boundedTo(area->size()));
  target.moveCenter(area->rect().center());
  host->setGeometry(target);
}

QSize DialogShell::sizeHint() const { return frame_ ? frame_->sizeHint() : QWidget::sizeHint(); }

void DialogShell::close(std::any result) {
  if (Navigator* navigator = Navigator::of(this)) {
    if (Route* route = Navigator::routeOf(this)) navigator->popRoute(route, std::move(result));
  }
}

InputDialog::InputDialog(Options options, QWidget* parent) : DialogShell(parent), options_(std::move(options)) {
  const auto l10n = AppLocalizations::current();
  field_ = new OutlinedTextField({.label = options_.labelText.value_or(QString()),
                                  .text = options_.value,
                                  .hintText = options_.hintText.value_or(QString()),
                                  .suffixText = options_.suffixText.value_or(QString()),
                                  .suffixFor = options_.suffixFor,
                                  .maxLines = metrics::kInputDialogMaxLines,
                                  // One text: a name, an address, a number.
                                  .oneLine = options_.labelText.value_or(l10n.value()),
                                  .mode = options_.mode,
                                  .validator = [v = options_.validator](const QString& text) {
                                    return v ? v(text) : std::nullopt;
                                  }});
  std::vector<QWidget*> actions;
  // Decided once, from the initial value: typing neither adds nor removes it.
  if (options_.resetValue && options_.value != *options_.resetValue) {
    auto* reset = new TextButton(l10n.reset());
    connect(reset, &QAbstractButton::clicked, this, [this] { this->reset(); });
    resetButton_ = reset;
    actions.push_back(reset);
  }
  auto* submit = new TextButton(l10n.submit());
  connect(submit, &QAbstractButton::clicked, this, [this] { this->submit(); });
  submitButton_ = submit;
  actions.push_back(submit);
  connect(field_, &OutlinedTextField::submitted, this, [this] { this->submit(); });
  setFrame(new CommonDialog(options_.title, field_, actions));
}

void InputDialog::submit() {
  if (!field_->validate()) return;
  close(field_->text());
}

void InputDialog::reset() {
  if (options_.resetValue) close(*options_.resetValue);
}

std::optional<QString> AddDialog::check(const Field& field, const QString& emptyLabel, const QString& text) {
  if (auto error = field.validate(text)) return error;
  if (text.isEmpty()) return AppLocalizations::current().emptyTip(emptyLabel);
  return std::nullopt;
}

AddDialog::AddDialog(Options options, QWidget* parent) : DialogShell(parent), options_(std::move(options)) {
  const auto l10n = AppLocalizations::current();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(metrics::kFieldGap);
  // Both are one line: the key could never match a name of two lines, and a
  // row shows a value on one line. Return in the value, or in the key once the
  // value holds a text, confirms (Confirm is marked).
  if (options_.keyField) {
    keyField_ = new OutlinedTextField({.label = options_.keyField->label,
                                       .text = options_.keyField->value,
                                       .oneLine = l10n.key(),
                                       .validator = [f = *options_.keyField, label = l10n.key()](const QString& t) {
                                         return check(f, label, t);
                                       }});
    column->addWidget(keyField_);
    // Return in the key while the value is still empty moves on to the
    // value: a field the user has not reached yet is no field to mend.
    connect(keyField_, &OutlinedTextField::submitted, this, [this] {
      if (!valueField_->text().isEmpty()) {
        submit();
      } else if (keyField_->validate()) {
        valueField_->editor()->setFocus(Qt::OtherFocusReason);
      }
    });
  }
  valueField_ = new OutlinedTextField({.label = options_.valueField.label,
                                       .text = options_.valueField.value,
                                       .maxLines = metrics::kAddDialogMaxLines,
                                       .oneLine = l10n.value(),
                                       .validator = [f = options_.valueField, label = l10n.value()](const QString& t) {
                                         return check(f, label, t);
                                       }});
  column->addWidget(valueField_);
  connect(valueField_, &OutlinedTextField::submitted, this, [this] { submit(); });
  auto* confirm = new TextButton(l10n.confirm());
  connect(confirm, &QAbstractButton::clicked, this, [this] { submit(); });
  confirmButton_ = confirm;
  setFrame(new CommonDialog(options_.title, content, {confirm}));
  if (keyField_) {
    // Meanwhile Return is the key's own step, and Confirm is not marked.
    ReturnMark* mark = ReturnMark::of(frame());
    mark->takeReturnIn(keyField_->editor(), [value = QPointer<OutlinedTextField>(valueField_)] {
      return value && value->text().isEmpty();
    });
    connect(valueField_->editor(), &QPlainTextEdit::textChanged, mark, &ReturnMark::update);
  }
}

void AddDialog::submit() {
  bool valid = true;
  if (keyField_) valid = keyField_->validate() && valid;
  valid = valueField_->validate() && valid;
  if (!valid) {
    // The keyboard moves on to the first field to mend, with its message in view.
    for (OutlinedTextField* field : {keyField_, valueField_}) {
      if (field && field->error()) {
        if (!field->editor()->hasFocus()) field->editor()->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
    return;
  }
  close(Entry{keyField_ ? keyField_->text() : QString(), valueField_->text()});
}

OptionsDialog::OptionsDialog(QString title, QStringList options, int current, QWidget* parent)
    : DialogShell(parent), current_(current) {
  auto* group = new RadioGroupBox(current >= 0 ? QVariant(current) : QVariant(), [this](const QVariant& value) {
    close(value.isValid() ? std::any(value.toInt()) : std::any());
  });
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < options.size(); ++i) {
    auto* row = new ListItem({.title = ListItem::text(options[i]),
                              .padding = QMargins(metrics::kOptionRowLeft, 0, metrics::kOptionRowRight, 0),
                              .horizontalTitleGap = metrics::kOptionTitleGap,
                              .delegate = RadioDelegate{.value = i, .onTap = [this, i] { close(i); }}});
    rows_.push_back(row);
    row->installEventFilter(this);
    column->addWidget(row);
    // The keyboard starts on the current choice.
    if (i == current) markFocusStart(row);
  }
  setFrame(new CommonDialog(std::move(title), group, {},
                            QMargins(metrics::kOptionsInsetX, metrics::kOptionsInsetY, metrics::kOptionsInsetX,
                                     metrics::kOptionsInsetY)));
}

void OptionsDialog::showEvent(QShowEvent* event) {
  DialogShell::showEvent(event);
  // A long list opens at the current choice.
  QTimer::singleShot(0, this, [this] {
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()) || !frame()) return;
    frame()->scrollArea()->ensureWidgetVisible(rows_[static_cast<std::size_t>(current_)], 0, 0);
  });
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return DialogShell::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const auto row = std::find(rows_.begin(), rows_.end(), watched);
  if (row == rows_.end() || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return DialogShell::eventFilter(watched, event);
  const int n = static_cast<int>(rows_.size());
  const int at = static_cast<int>(row - rows_.begin());
  int next = -1;
  switch (key->key()) {
    case Qt::Key_Up:
      next = (at + n - 1) % n;
      break;
    case Qt::Key_Down:
      next = (at + 1) % n;
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = n - 1;
      break;
    default:
      return DialogShell::eventFilter(watched, event);
  }
  // The keyboard moves; the choice is made by Space or Return, which close the dialog.
  rows_[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
  return true;
}

QCoro::Task<std::optional<QString>> showInputDialog(QWidget* context, InputDialog::Options options) {
  co_return co_await showCommonDialog<QString>(context, new InputDialog(std::move(options)));
}

QCoro::Task<std::optional<AddDialog::Entry>> showAddDialog(QWidget* context, AddDialog::Options options) {
  co_return co_await showCommonDialog<AddDialog::Entry>(context, new AddDialog(std::move(options)));
}

QCoro::Task<std::optional<int>> showOptionsDialog(QWidget* context, QString title, QStringList options, int current) {
  co_return co_await showCommonDialog<int>(context, new OptionsDialog(std::move(title), std::move(options), current));
}
