// The code editor module (norvale_editor): QScintilla behind the CodeEditor
// interface, loaded by the client when the first editor page opens
// (pages/editor/code_editor.h).

#include "pages/editor/runtime/editor_runtime.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QMetaObject>
#include <QScrollBar>
#include <QThreadPool>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <optional>
#include <vector>

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexeryaml.h>
#include <Qsci/qsciscintilla.h>

// The editor library's document loader (SCI_CREATELOADER), declared as the
// library declares it (its header is not installed): a document of its own,
// filled on any thread, that SCI_SETDOCPOINTER then shows at once.
class ILoader {
 public:
  virtual int Release() = 0;
  virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
  virtual void* ConvertToDocument() = 0;

 protected:
  ~ILoader() = default;
};

namespace {

using editor_runtime::CodeLanguage;

constexpr int kLineNumberMargin = 0;
constexpr int kFoldMargin = 2;
constexpr int kFoldMarginWidth = 20;
// Typing room kept in the document's buffers beyond a text given or imported:
// the last bytes are added on their own, and the buffers grow for them by a
// share of the whole, as the editor itself grows them, so a keystroke never
// copies a long text into larger buffers.
constexpr qsizetype kMinimumTypingRoom = 64 * 1024;
// The undo history's mark where one document leads to another (its own token).
constexpr unsigned long kSwapToken = 0x6e76;
// The lexers' keyword sets, numbered from 1 by the lexers and from 0 by the editor.
constexpr int kKeywordSets = 9;
// The input method is told this many bytes of the cursor's line either side of it at most.
constexpr long kInputContext = 4096;
// The text is compared with the given one in pieces of this size.
constexpr qsizetype kCompareChunk = 1024 * 1024;

// One document laid out on a worker (a text given, or an import); released
// unless it was shown.
struct PendingDocument {
  ILoader* loader = nullptr;
  bool filled = false;
  // A text given (not an import), and its bytes once made: the text the
  // changes are measured against.
  bool given = false;
  QByteArray givenBytes;
  PendingDocument() = default;
  PendingDocument(const PendingDocument&) = delete;
  PendingDocument& operator=(const PendingDocument&) = delete;
  ~PendingDocument() {
    if (loader) loader->Release();
  }
};

void styleYaml(QsciLexerYAML& lexer, const CodePalette& palette) {
  lexer.setColor(palette.comment, QsciLexerYAML::Comment);
  lexer.setColor(palette.property, QsciLexerYAML::Identifier);
  lexer.setColor(palette.literal, QsciLexerYAML::Keyword);
  lexer.setColor(palette.number, QsciLexerYAML::Number);
  lexer.setColor(palette.function, QsciLexerYAML::Reference);
  lexer.setColor(palette.function, QsciLexerYAML::DocumentDelimiter);
  lexer.setColor(palette.function, QsciLexerYAML::TextBlockMarker);
  lexer.setColor(palette.error, QsciLexerYAML::SyntaxErrorMarker);
  lexer.setPaper(palette.paper, QsciLexerYAML::SyntaxErrorMarker);
  lexer.setColor(palette.text, QsciLexerYAML::Operator);
}

void styleJson(QsciLexerJSON& lexer, const CodePalette& palette) {
  lexer.setColor(palette.number, QsciLexerJSON::Number);
  lexer.setColor(palette.string, QsciLexerJSON::String);
  lexer.setColor(palette.error, QsciLexerJSON::UnclosedString);
  lexer.setPaper(palette.paper, QsciLexerJSON::UnclosedString);
  lexer.setColor(palette.property, QsciLexerJSON::Property);
  lexer.setColor(palette.literal, QsciLexerJSON::EscapeSequence);
  lexer.setColor(palette.comment, QsciLexerJSON::CommentLine);
  lexer.setColor(palette.comment, QsciLexerJSON::CommentBlock);
  lexer.setColor(palette.text, QsciLexerJSON::Operator);
  lexer.setColor(palette.literal, QsciLexerJSON::Keyword);
  lexer.setColor(palette.error, QsciLexerJSON::Error);
  lexer.setPaper(palette.paper, QsciLexerJSON::Error);
}

void styleJavaScript(QsciLexerJavaScript& lexer, const CodePalette& palette, const QFont& font) {
  QFont italic = font;
  italic.setItalic(true);
  for (const int style : {QsciLexerJavaScript::Comment, QsciLexerJavaScript::CommentLine,
                          QsciLexerJavaScript::CommentDoc, QsciLexerJavaScript::CommentLineDoc}) {
    lexer.setColor(palette.comment, style);
    lexer.setFont(italic, style);
  }
  lexer.setColor(palette.number, QsciLexerJavaScript::Number);
  lexer.setColor(palette.keyword, QsciLexerJavaScript::Keyword);
  lexer.setColor(palette.string, QsciLexerJavaScript::DoubleQuotedString);
  lexer.setColor(palette.string, QsciLexerJavaScript::SingleQuotedString);
  lexer.setColor(palette.string, QsciLexerJavaScript::RawString);
  lexer.setColor(palette.error, QsciLexerJavaScript::UnclosedString);
  lexer.setPaper(palette.paper, QsciLexerJavaScript::UnclosedString);
  lexer.setColor(palette.text, QsciLexerJavaScript::Operator);
  lexer.setColor(palette.text, QsciLexerJavaScript::Identifier);
  lexer.setColor(palette.literal, QsciLexerJavaScript::Regex);
  lexer.setColor(palette.builtIn, QsciLexerJavaScript::KeywordSet2);
  lexer.setColor(palette.builtIn, QsciLexerJavaScript::GlobalClass);
  lexer.setColor(palette.comment, QsciLexerJavaScript::CommentDocKeyword);
  lexer.setColor(palette.literal, QsciLexerJavaScript::EscapeSequence);
}

// What assistive technology reads of the editor: the text, the cursor and the
// selection, in UTF-16 offsets of the whole text, found through the
// document's index of line starts (made when first asked for) and within one
// line, never by counting from the start of the text. The editor library's own
// answers count every character before the cursor at every move of it, which
// in a long text takes seconds.
class EditorAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
  using Sci = QsciScintillaBase;

 public:
  explicit EditorAccessible(QsciScintillaBase* editor)
      : QAccessibleWidget(editor, QAccessible::EditableText), editor_(editor) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    const long start = send(Sci::SCI_GETSELECTIONSTART);
    const long end = send(Sci::SCI_GETSELECTIONEND);
    const bool some = selectionIndex == 0 && start != end;
    *startOffset = some ? offsetOf(start) : 0;
    *endOffset = some ? offsetOf(end) : 0;
  }
  int selectionCount() const override { return send(Sci::SCI_GETSELECTIONSTART) != send(Sci::SCI_GETSELECTIONEND) ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) send(Sci::SCI_SETEMPTYSELECTION, send(Sci::SCI_GETCURRENTPOS));
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) send(Sci::SCI_SETSEL, positionOf(startOffset), positionOf(endOffset));
  }

  int cursorPosition() const override { return offsetOf(send(Sci::SCI_GETCURRENTPOS)); }
  void setCursorPosition(int position) override { send(Sci::SCI_GOTOPOS, positionOf(position)); }

  QString text(int startOffset, int endOffset) const override {
    return textBetween(positionOf(startOffset), positionOf(endOffset));
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    const auto [start, end] = around(positionOf(offset), type);
    if (start <= 0) return none(startOffset, endOffset);
    return piece(around(start - 1, type), startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    const auto [start, end] = around(positionOf(offset), type);
    if (end >= send(Sci::SCI_GETLENGTH)) return none(startOffset, endOffset);
    return piece(around(end, type), startOffset, endOffset);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    return piece(around(positionOf(offset), type), startOffset, endOffset);
  }
  int characterCount() const override { return offsetOf(send(Sci::SCI_GETLENGTH)); }

  QRect characterRect(int offset) const override {
    const long position = positionOf(offset);
    const auto x = static_cast<int>(send(Sci::SCI_POINTXFROMPOSITION, 0, position));
    const auto y = static_cast<int>(send(Sci::SCI_POINTYFROMPOSITION, 0, position));
    const auto next = static_cast<int>(send(Sci::SCI_POINTXFROMPOSITION, 0, send(Sci::SCI_POSITIONAFTER, position)));
    const auto height = static_cast<int>(send(Sci::SCI_TEXTHEIGHT, send(Sci::SCI_LINEFROMPOSITION, position)));
    return {editor_->viewport()->mapToGlobal(QPoint(x, y)), QSize(std::max(1, next - x), height)};
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint at = editor_->viewport()->mapFromGlobal(point);
    const long position = send(Sci::SCI_POSITIONFROMPOINTCLOSE, at.x(), at.y());
    return position < 0 ? -1 : offsetOf(position);
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    send(Sci::SCI_SCROLLRANGE, positionOf(endIndex), positionOf(startIndex));
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = offset;
    *endOffset = offset;
    return {};
  }

 private:
  long send(unsigned int message, long wParam = 0, long lParam = 0) const {
    return editor_->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
  }

  // The document's index of UTF-16 line starts, made at the first question.
  void ensureIndex() const {
    if ((send(Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16) == 0)
      send(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
  }
  // The UTF-16 offset of a byte position, and back.
  int offsetOf(long position) const {
    ensureIndex();
    const long line = send(Sci::SCI_LINEFROMPOSITION, position);
    const long lineStart = send(Sci::SCI_POSITIONFROMLINE, line);
    return static_cast<int>(send(Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16) +
                            send(Sci::SCI_COUNTCODEUNITS, lineStart, position));
  }
  long positionOf(int offset) const {
    ensureIndex();
    const long clamped = std::clamp<long>(offset, 0, offsetOf(send(Sci::SCI_GETLENGTH)));
    const long line = send(Sci::SCI_LINEFROMINDEXPOSITION, clamped, Sci::SC_LINECHARACTERINDEX_UTF16);
    const long lineOffset = send(Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    return send(Sci::SCI_POSITIONRELATIVECODEUNITS, send(Sci::SCI_POSITIONFROMLINE, line), clamped - lineOffset);
  }

  QString textBetween(long from, long to) const {
    if (to <= from) return {};
    QByteArray bytes(to - from, Qt::Uninitialized);
    editor_->SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, bytes.data());
    return QString::fromUtf8(bytes);
  }

  // The byte range of the piece of `type` around `position`.
  std::pair<long, long> around(long position, QAccessible::TextBoundaryType type) const {
    switch (type) {
      case QAccessible::CharBoundary:
        return {position, send(Sci::SCI_POSITIONAFTER, position)};
      case QAccessible::WordBoundary:
        return {send(Sci::SCI_WORDSTARTPOSITION, position, 1), send(Sci::SCI_WORDENDPOSITION, position, 1)};
      case QAccessible::SentenceBoundary:
      case QAccessible::ParagraphBoundary:
      case QAccessible::LineBoundary: {
        const long line = send(Sci::SCI_LINEFROMPOSITION, position);
        return {send(Sci::SCI_POSITIONFROMLINE, line), send(Sci::SCI_POSITIONFROMLINE, line + 1)};
      }
      case QAccessible::NoBoundary:
        break;
    }
    return {0, send(Sci::SCI_GETLENGTH)};
  }
  QString piece(std::pair<long, long> range, int* startOffset, int* endOffset) const {
    *startOffset = offsetOf(range.first);
    *endOffset = offsetOf(range.second);
    return textBetween(range.first, range.second);
  }
  static QString none(int* startOffset, int* endOffset) {
    *startOffset = -1;
    *endOffset = -1;
    return {};
  }

  QsciScintillaBase* editor_;
};

class ScintillaEditor final : public QsciScintilla, public editor_runtime::CodeEditor {
 public:
  explicit ScintillaEditor(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setEolMode(QsciScintilla::EolUnix);
    setWrapMode(QsciScintilla::WrapNone);
    setMarginLineNumbers(kLineNumberMargin, true);
    setFolding(QsciScintilla::BoxedTreeFoldStyle, kFoldMargin);
    setMarginWidth(kFoldMargin, kFoldMarginWidth);
    setMarginWidth(1, 0);
    setTabWidth(2);
    setIndentationsUseTabs(false);
    setAutoIndent(true);
    setBraceMatching(QsciScintilla::NoBraceMatch);
    // The colouring a view needs beyond what is coloured (the end of a long
    // text reached at once, by Ctrl+End or the scroll bar) is done a slice at
    // a time while the window waits for input, never in one go.
    SendScintilla(SCI_SETIDLESTYLING, static_cast<unsigned long>(SC_IDLESTYLING_TOVISIBLE));
    setFrameShape(QFrame::NoFrame);
    // The page shows its own menu.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The editor tells of a change only before it is made (where and how
    // long), of the marks and of the fold levels; this editor tells its owner
    // once the change is made (tellChange). The editor's own notice after each
    // change counts, for assistive technology, every character before it: at
    // the end of a long text that walk takes seconds, at every key.
    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER | SC_MOD_CHANGEFOLD));
    QObject::connect(this, &QsciScintilla::selectionChanged, this, [this] {
      if (handlers_.selectionChanged) handlers_.selectionChanged();
    });
    QObject::connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
      if (handlers_.selectionChanged) handlers_.selectionChanged();
      tellAssistiveCursor();
    });
    // An import's mark undone or redone: the other document is shown once the
    // undo or redo has returned.
    QObject::connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
                     [this](int position, int type, const char*, int length, int, int, int, int, int token, int) {
                       if ((type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) != 0) {
                         noteEdit(position, length, (type & SC_MOD_BEFOREINSERT) != 0);
                         return;
                       }
                       if (swapping_ || (type & SC_MOD_CONTAINER) == 0 || token != static_cast<int>(kSwapToken)) return;
                       if ((type & SC_PERFORMED_UNDO) != 0) step_ = -1;
                       if ((type & SC_PERFORMED_REDO) != 0) step_ = 1;
                     });
  }

  ~ScintillaEditor() override {
    endLoad();
    dropQueuedImport();
    dropOtherDocuments();
  }

  QWidget* widget() override { return this; }
  void setHandlers(editor_runtime::EditorHandlers handlers) override { handlers_ = std::move(handlers); }

  void setStyle(CodeLanguage language, const QFont& font, const CodePalette& palette) override {
    // A new lexer colours the whole text again (seconds for a long profile):
    // a new theme for the same language only changes the lexer's styles.
    const bool keep = styled_ && language == language_ && (this->lexer() != nullptr) == (language != CodeLanguage::plain);
    QsciLexer* lexer = keep ? this->lexer() : makeLexer(language);
    if (lexer) {
      lexer->setDefaultFont(font);
      lexer->setDefaultColor(palette.text);
      lexer->setDefaultPaper(palette.paper);
      lexer->setFont(font, -1);
      lexer->setColor(palette.text, -1);
      lexer->setPaper(palette.paper, -1);
      if (auto* yaml = qobject_cast<QsciLexerYAML*>(lexer)) styleYaml(*yaml, palette);
      if (auto* json = qobject_cast<QsciLexerJSON*>(lexer)) styleJson(*json, palette);
      if (auto* js = qobject_cast<QsciLexerJavaScript*>(lexer)) styleJavaScript(*js, palette, font);
    }
    styled_ = true;
    language_ = language;
    if (!keep) {
      QsciLexer* previous = this->lexer();
      setLexer(lexer);
      if (previous) previous->deleteLater();
    }
    if (!lexer) {
      setFont(font);
      setColor(palette.text);
      setPaper(palette.paper);
    }
    setMarginsFont(font);
    setMarginsForegroundColor(palette.gutterText);
    setMarginsBackgroundColor(palette.gutterPaper);
    setFoldMarginColors(palette.gutterPaper, palette.gutterPaper);
    for (int marker = int{SC_MARKNUM_FOLDEREND}; marker <= int{SC_MARKNUM_FOLDEROPEN}; ++marker) {
      setMarkerForegroundColor(palette.gutterPaper, marker);
      setMarkerBackgroundColor(palette.foldMarker, marker);
    }
    setCaretForegroundColor(palette.caret);
    setSelectionBackgroundColor(palette.selection);
    resetSelectionForegroundColor();
    setCaretLineVisible(false);
    font_ = font;
    fitLineNumbers();
  }

  void setScrollBars(QScrollBar* vertical, QScrollBar* horizontal) override {
    // The base class follows its bars through these slots, connected to the first ones.
    if (vertical) {
      setVerticalScrollBar(vertical);
      QObject::connect(vertical, SIGNAL(valueChanged(int)), this, SLOT(handleVSb(int)));
    }
    if (horizontal) {
      setHorizontalScrollBar(horizontal);
      QObject::connect(horizontal, SIGNAL(valueChanged(int)), this, SLOT(handleHSb(int)));
    }
  }

  void setRightPadding(int pixels) override { SendScintilla(SCI_SETMARGINRIGHT, 0UL, static_cast<long>(pixels)); }

  void setReadOnly(bool readOnly) override {
    readOnly_ = readOnly;
    followReadOnly();
  }

  QString text() const override { return opening_ ? *opening_ : QsciScintilla::text(); }

  void setText(const QString& text, std::function<void()> shown) override {
    endLoad();
    dropQueuedImport();
    dropOtherDocuments();
    // An empty document stands in until the text is laid out.
    const DocumentSettings settings = documentSettings();
    SendScintilla(SCI_SETDOCPOINTER, 0UL, 0L);
    setDocumentSettings(settings);
    given_.clear();
    opening_ = text;
    shownDocumentChanged();
    // The text is encoded there too: for a long text that takes a while.
    startLoad(true, [text] { return text.toUtf8(); }, std::move(shown));
  }

  bool isModified() const override {
    if (opening_) return false;
    // The given text's own document is at its save point only where setText
    // left it: back there, the text is the same. Any other document (an
    // import's) is compared whole.
    const bool givenDocument = showsGivenDocument();
    if (givenDocument && !SendScintilla(SCI_GETMODIFY)) return false;
    const auto length = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
    if (length != given_.size()) return true;
    // In the given text's document only the bytes between its unchanged head
    // and tail can differ: a key typed anywhere reads no more than what was edited.
    const qsizetype from = givenDocument ? std::min(unchangedHead_, length) : 0;
    const qsizetype to = givenDocument ? std::max(from, length - unchangedTail_) : length;
    return !sameAsGiven(from, to);
  }

  qsizetype utf8Length() const override {
    return opening_ ? 0 : static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
  }

  void copyUtf8Text(QByteArray& bytes) const override {
    if (opening_) {
      bytes = opening_->toUtf8();
      return;
    }
    const qsizetype length = utf8Length();
    bytes.resize(length);
    // Copied around the document's gap, which stays where the typing is; the
    // editor's terminating zero goes where the array keeps its own.
    if (length > 0) SendScintilla(SCI_GETTEXTRANGE, 0L, static_cast<long>(length), bytes.data());
  }

  void replaceText(QByteArray utf8, std::function<void()> shown) override {
    if (readOnly_) {
      if (shown) shown();
      return;
    }
    if (opening_) {
      // A text given and still being laid out comes first; one that could
      // not be laid out takes no import (nothing it would lead back to).
      if (loading_) {
        dropQueuedImport();
        queued_ = QueuedImport{std::move(utf8), std::move(shown)};
      } else if (shown) {
        shown();
      }
      return;
    }
    endLoad();
    startLoad(false, [utf8 = std::move(utf8)] { return utf8; }, std::move(shown));
  }
  bool canUndo() const override { return !waiting() && isUndoAvailable(); }
  bool canRedo() const override { return !waiting() && isRedoAvailable(); }
  void undo() override {
    if (waiting()) return;
    QsciScintilla::undo();
    takeStep();
    tellChange();
  }
  void redo() override {
    if (waiting()) return;
    QsciScintilla::redo();
    takeStep();
    tellChange();
  }

  std::pair<int, int> selection() const override {
    const auto start = SendScintilla(SCI_GETSELECTIONSTART);
    const auto end = SendScintilla(SCI_GETSELECTIONEND);
    const QByteArray bytes = text().toUtf8();
    return {utf16Position(bytes, start), utf16Position(bytes, end)};
  }

  void setSelection(int start, int end) override {
    const QString all = text();
    setUtf8Selection(bytePosition(all, start), bytePosition(all, end));
  }

  void setUtf8Selection(qsizetype start, qsizetype end) override {
    const qsizetype length = utf8Length();
    const auto from = static_cast<long>(std::clamp<qsizetype>(start, 0, length));
    const auto to = static_cast<long>(std::clamp<qsizetype>(end, 0, length));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(to), from);
  }

  QString selectedText() const override { return QsciScintilla::selectedText(); }

  QRect selectionStartRect() const override { return rectAt(SendScintilla(SCI_GETSELECTIONSTART)); }
  QRect selectionEndRect() const override { return rectAt(SendScintilla(SCI_GETSELECTIONEND)); }

  void copy() override { QsciScintilla::copy(); }
  void cut() override {
    QsciScintilla::cut();
    tellChange();
  }
  void paste() override {
    QsciScintilla::paste();
    tellChange();
  }
  void selectAll() override { QsciScintilla::selectAll(true); }

 protected:
  // The input method learns the text around the cursor on its line (a few
  // thousand bytes either side at most), never more: the editor's own answer
  // copies the paragraph, which in a text without blank lines is the whole
  // text, at every key and every move of the cursor.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    switch (query) {
      case Qt::ImSurroundingText:
      case Qt::ImCursorPosition:
      case Qt::ImAnchorPosition:
      case Qt::ImTextBeforeCursor:
      case Qt::ImTextAfterCursor:
        return aroundCursor(query);
      default:
        return QsciScintilla::inputMethodQuery(query);
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    QsciScintilla::keyPressEvent(event);
    takeStep();
    tellChange();
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    QsciScintilla::inputMethodEvent(event);
    tellChange();
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    if (handlers_.contextMenu) handlers_.contextMenu(event->pos());
    event->accept();
  }

 private:
  // An import asked for while a given text is laid out, started once it is shown.
  struct QueuedImport {
    QByteArray utf8;
    std::function<void()> shown;
  };

  // Whether the document shown is the one setText gave (not an import's).
  [[nodiscard]] bool showsGivenDocument() const { return documents_.empty() || shown_ == 0; }

  // Whether the bytes [from, to) of the document shown are the given text's.
  [[nodiscard]] bool sameAsGiven(qsizetype from, qsizetype to) const {
    std::vector<char> buffer(static_cast<std::size_t>(std::min(to - from, kCompareChunk)) + 1);
    for (qsizetype at = from; at < to; at += kCompareChunk) {
      const qsizetype end = std::min(to, at + kCompareChunk);
      SendScintilla(SCI_GETTEXTRANGE, static_cast<long>(at), static_cast<long>(end), buffer.data());
      if (std::memcmp(buffer.data(), given_.constData() + at, static_cast<std::size_t>(end - at)) != 0) return false;
    }
    return true;
  }

  // An insertion or a deletion at `position` in the document shown, about to
  // be made: in the given text's document, the unchanged head and tail end
  // before it; the owner is told once it is made.
  void noteEdit(int position, int length, bool inserting) {
    if (showsGivenDocument()) {
      const auto total = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
      // The bytes after the edit, which stay the text's last ones.
      const qsizetype after = total - position - (inserting ? 0 : length);
      unchangedHead_ = std::min(unchangedHead_, qsizetype{position});
      unchangedTail_ = std::min(unchangedTail_, std::max<qsizetype>(0, after));
    }
    if (changePending_) return;
    changePending_ = true;
    // Changes made outside the calls below (a drop of dragged text) are told
    // once the event that made them has returned.
    QMetaObject::invokeMethod(this, [this] { tellChange(); }, Qt::QueuedConnection);
  }

  // Assistive technology, where it listens, follows the cursor.
  void tellAssistiveCursor() {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
    if (!self || !self->textInterface()) return;
    QAccessibleTextCursorEvent event(this, self->textInterface()->cursorPosition());
    QAccessible::updateAccessibility(&event);
  }

  // The changes made since the last notice, told once.
  void tellChange() {
    if (!std::exchange(changePending_, false)) return;
    dropUnreachableDocuments();
    fitLineNumbers();
    if (handlers_.textChanged) handlers_.textChanged();
  }

  // The answers about the text around the cursor (see inputMethodQuery).
  [[nodiscard]] QVariant aroundCursor(Qt::InputMethodQuery query) const {
    const long cursor = SendScintilla(SCI_GETCURRENTPOS);
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const auto line = static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(cursor)));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, line);
    // Cut at whole characters.
    long from = std::max(lineStart, cursor - kInputContext);
    if (from > lineStart)
      from = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(from))));
    long to = std::min(lineEnd, cursor + kInputContext);
    if (to < lineEnd)
      to = SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(to))));
    QByteArray bytes(to - from, Qt::Uninitialized);
    if (to > from) SendScintilla(SCI_GETTEXTRANGE, from, to, bytes.data());
    const QString text = QString::fromUtf8(bytes);
    const auto at = [&bytes, from](long position) {
      return static_cast<int>(QString::fromUtf8(bytes.left(std::clamp<long>(position - from, 0, bytes.size()))).size());
    };
    switch (query) {
      case Qt::ImSurroundingText:
        return text;
      case Qt::ImCursorPosition:
        return at(cursor);
      case Qt::ImAnchorPosition:
        return at(anchor);
      case Qt::ImTextBeforeCursor:
        return text.left(at(cursor));
      case Qt::ImTextAfterCursor:
        return text.mid(at(cursor));
      default:
        return {};
    }
  }

  // A text being laid out, or a given text that could not be: no input.
  [[nodiscard]] bool waiting() const { return loading_ != nullptr || opening_.has_value(); }
  void followReadOnly() { QsciScintilla::setReadOnly(readOnly_ || waiting()); }

  // The document of `bytes` is laid out (its buffers, its line table) on a
  // worker, with no history; meanwhile the text shown stays as it is,
  // read-only. Its buffers are made there too: made here, filling them with
  // zeros would hold the window.
  void startLoad(bool given, std::function<QByteArray()> bytes, std::function<void()> shown) {
    auto pending = std::make_shared<PendingDocument>();
    pending->given = given;
    pending->loader = reinterpret_cast<ILoader*>(static_cast<quintptr>(SendScintilla(SCI_CREATELOADER, 0UL, 0L)));
    loading_ = pending;
    loadShown_ = std::move(shown);
    followReadOnly();
    if (!pending->loader) {
      endLoad();
      return;
    }
    QPointer<QsciScintilla> self(this);
    QThreadPool::globalInstance()->start([self, pending, bytes = std::move(bytes)]() mutable {
      QByteArray utf8 = bytes();
      bytes = {};
      // All but the last bytes, then those: the buffers grow for the last
      // ones by a share of the whole, which leaves room to type in.
      const qsizetype last = std::min(utf8.size(), kMinimumTypingRoom);
      const qsizetype first = utf8.size() - last;
      pending->filled = (first == 0 || pending->loader->AddData(utf8.constData(), first) == SC_STATUS_OK) &&
                        pending->loader->AddData(utf8.constData() + first, last) == SC_STATUS_OK;
      if (pending->given) pending->givenBytes = std::move(utf8);
      utf8 = QByteArray();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, pending = std::move(pending)] {
            if (auto* editor = static_cast<ScintillaEditor*>(self.data())) editor->showLoaded(pending);
          },
          Qt::QueuedConnection);
    });
  }

  // Ends the text being laid out, if any: its document is dropped and its
  // waiter told.
  void endLoad() {
    if (!loading_) return;
    loading_.reset();
    followReadOnly();
    if (auto shown = std::exchange(loadShown_, {})) shown();
  }

  void dropQueuedImport() {
    if (!queued_) return;
    auto shown = std::move(queued_->shown);
    queued_.reset();
    if (shown) shown();
  }

  // The worker's document, shown at once: a given text with a history of its
  // own, or an import after the current text.
  void showLoaded(const std::shared_ptr<PendingDocument>& pending) {
    if (pending != loading_) return;
    if (!pending->filled) {
      endLoad();
      dropQueuedImport();
      return;
    }
    void* next = std::exchange(pending->loader, nullptr)->ConvertToDocument();
    if (pending->given) {
      showGiven(next, std::move(pending->givenBytes));
    } else {
      showImported(next);
    }
    loading_.reset();
    followReadOnly();
    setCursorPosition(0, 0);
    shownDocumentChanged();
    if (auto shown = std::exchange(loadShown_, {})) shown();
    if (queued_) {
      QueuedImport import = std::move(*queued_);
      queued_.reset();
      replaceText(std::move(import.utf8), std::move(import.shown));
    }
  }

  // A given text's document in place of the one that stood in: the editor
  // holds it alone, its history starts empty and its save point is here.
  void showGiven(void* document, QByteArray bytes) {
    const DocumentSettings settings = documentSettings();
    const auto pointer = reinterpret_cast<long>(document);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, pointer);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, pointer);
    setDocumentSettings(settings);
    setUpLexer();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    given_ = std::move(bytes);
    unchangedHead_ = given_.size();
    unchangedTail_ = given_.size();
    opening_.reset();
  }

  // An import's document in place of the current one, which is kept: the
  // current history ends with a mark that leads on to the new document, and
  // the new history starts with one that leads back. Undoing the new mark
  // shows the current document and undoes its mark there (nothing typed
  // before it), and redoing the current mark shows the new document and
  // redoes its mark there, so undo and redo walk the same steps.
  void showImported(void* next) {
    const auto current = static_cast<long>(SendScintilla(SCI_GETDOCPOINTER));
    if (documents_.empty()) {
      SendScintilla(SCI_ADDREFDOCUMENT, 0UL, current);
      documents_.push_back(current);
      shown_ = 0;
    }
    // Documents beyond the current one could only be reached by redo, which this import ends.
    while (documents_.size() > shown_ + 1) {
      SendScintilla(SCI_RELEASEDOCUMENT, 0UL, documents_.back());
      documents_.pop_back();
    }
    swapping_ = true;
    QsciScintilla::setReadOnly(false);
    // A step of its own (not one that coalesces with typing), done.
    SendScintilla(SCI_ADDUNDOACTION, kSwapToken, 0L);
    const DocumentSettings settings = documentSettings();
    documents_.push_back(reinterpret_cast<long>(next));
    shown_ = documents_.size() - 1;
    SendScintilla(SCI_SETDOCPOINTER, 0UL, reinterpret_cast<long>(next));
    setDocumentSettings(settings);
    setUpLexer();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_ADDUNDOACTION, kSwapToken, 0L);
    swapping_ = false;
  }

  // After an undo or a redo that reached an import's mark: the document
  // before or after it is shown, and its own mark there undone (the one that
  // led on from it) or redone (the one that leads back to it).
  void takeStep() {
    const int step = std::exchange(step_, 0);
    if (step == 0 || documents_.empty()) return;
    const auto target = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(shown_) + step);
    if (target >= documents_.size()) return;
    swapping_ = true;
    const bool readOnly = isReadOnly();
    SendScintilla(SCI_SETDOCPOINTER, 0UL, documents_[target]);
    shown_ = target;
    setUpLexer();
    QsciScintilla::setReadOnly(false);
    SendScintilla(step < 0 ? SCI_UNDO : SCI_REDO);
    QsciScintilla::setReadOnly(readOnly);
    swapping_ = false;
    shownDocumentChanged();
  }

  // The settings each document keeps itself, passed from the document shown
  // to a new one.
  struct DocumentSettings {
    long codePage = 0;
    long eolMode = 0;
    long tabWidth = 0;
    long indent = 0;
    long useTabs = 0;
  };
  DocumentSettings documentSettings() const {
    return {.codePage = SendScintilla(SCI_GETCODEPAGE),
            .eolMode = SendScintilla(SCI_GETEOLMODE),
            .tabWidth = SendScintilla(SCI_GETTABWIDTH),
            .indent = SendScintilla(SCI_GETINDENT),
            .useTabs = SendScintilla(SCI_GETUSETABS)};
  }
  void setDocumentSettings(const DocumentSettings& settings) {
    SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(settings.codePage));
    SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(settings.eolMode));
    SendScintilla(SCI_SETTABWIDTH, static_cast<unsigned long>(settings.tabWidth));
    SendScintilla(SCI_SETINDENT, static_cast<unsigned long>(settings.indent));
    SendScintilla(SCI_SETUSETABS, static_cast<unsigned long>(settings.useTabs));
  }

  // The lexer's state is the shown document's own: given again to a document
  // newly shown. Its colours stay with the editor, and only the text in view
  // is coloured, as it is shown.
  void setUpLexer() {
    QsciLexer* lexer = this->lexer();
    if (!lexer) {
      SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_CONTAINER));
      return;
    }
    if (lexer->lexer()) {
      SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, lexer->lexer());
    } else {
      SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(lexer->lexerId()));
    }
    SendScintilla(SCI_SETPROPERTY, "fold", "1");
    for (int set = 0; set < kKeywordSets; ++set) {
      const char* words = lexer->keywords(set + 1);
      SendScintilla(SCI_SETKEYWORDS, static_cast<unsigned long>(set), words ? words : "");
    }
    lexer->refreshProperties();
  }

  void shownDocumentChanged() {
    changePending_ = false;
    // Beyond the shown document only redo leads; a change there ends it.
    fitLineNumbers();
    if (handlers_.textChanged) handlers_.textChanged();
    if (handlers_.selectionChanged) handlers_.selectionChanged();
  }

  // Documents only redo led to, let go once a change has ended the redo.
  void dropUnreachableDocuments() {
    if (swapping_ || shown_ + 1 >= documents_.size() || isRedoAvailable()) return;
    while (documents_.size() > shown_ + 1) {
      SendScintilla(SCI_RELEASEDOCUMENT, 0UL, documents_.back());
      documents_.pop_back();
    }
  }

  // Every document but the shown one (the editor's own) let go.
  void dropOtherDocuments() {
    for (const auto document : documents_) SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    documents_.clear();
    shown_ = 0;
  }

  static int utf16Position(const QByteArray& bytes, long position) {
    return static_cast<int>(QString::fromUtf8(bytes.left(position)).size());
  }
  static long bytePosition(const QString& text, int position) {
    return static_cast<long>(text.left(position).toUtf8().size());
  }

  QRect rectAt(long position) const {
    const auto x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, position));
    const auto y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, position));
    const auto line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const auto height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const QPoint origin = viewport()->mapTo(this, QPoint(x, y));
    return {origin, QSize(1, height)};
  }

  // Room for every digit of the last line number and one more.
  void fitLineNumbers() {
    const int digits = static_cast<int>(QString::number(std::max(1, lines())).size());
    setMarginWidth(kLineNumberMargin, QString(digits + 1, QLatin1Char('0')));
  }

  QsciLexer* makeLexer(CodeLanguage language) {
    switch (language) {
      case CodeLanguage::yaml: {
        auto* yaml = new QsciLexerYAML(this);
        yaml->setFoldComments(true);
        return yaml;
      }
      case CodeLanguage::json:
        return new QsciLexerJSON(this);
      case CodeLanguage::javaScript:
        return new QsciLexerJavaScript(this);
      case CodeLanguage::plain:
        break;
    }
    return nullptr;
  }

  editor_runtime::EditorHandlers handlers_;
  QFont font_;
  bool styled_ = false;
  CodeLanguage language_ = CodeLanguage::plain;
  // The text as setText gave it, in the editor's own encoding, once shown.
  QByteArray given_;
  // How many bytes at the start and at the end of the given text's document
  // no edit has touched since it was shown: they are the given text's own.
  qsizetype unchangedHead_ = 0;
  qsizetype unchangedTail_ = 0;
  // A change made and not yet told to the owner.
  bool changePending_ = false;
  // The text setText gave while it is laid out (or when it could not be).
  std::optional<QString> opening_;
  // The owner's read-only setting (a text laid out adds its own).
  bool readOnly_ = false;
  // The text being laid out and its waiter, and an import that waits for a given text.
  std::shared_ptr<PendingDocument> loading_;
  std::function<void()> loadShown_;
  std::optional<QueuedImport> queued_;
  // The documents an import's marks lead between, in order (each held once
  // here), and the one shown; empty before the first import.
  std::vector<long> documents_;
  std::size_t shown_ = 0;
  // An import's mark undone (-1) or redone (1), to be followed after the call.
  int step_ = 0;
  // The marks' own undo and redo while documents change.
  bool swapping_ = false;
};

// The editor's own account for assistive technology, in place of the
// library's (this factory comes after the library's, so it is asked first).
QAccessibleInterface* editorAccessible(const QString&, QObject* object) {
  auto* editor = dynamic_cast<ScintillaEditor*>(object);
  return editor ? new EditorAccessible(editor) : nullptr;
}

}  // namespace

extern "C" Q_DECL_EXPORT editor_runtime::CodeEditor* norvale_editor_create(QWidget* parent) {
  auto* editor = new ScintillaEditor(parent);
  // After the library has put its own factory in place with its first editor.
  static const bool accessible = [] {
    QAccessible::installFactory(&editorAccessible);
    return true;
  }();
  static_cast<void>(accessible);
  return editor;
}
