// The code editor module (norvale_editor): QScintilla behind the CodeEditor
// interface, loaded by the client when the first editor page opens
// (pages/editor/code_editor.h).

#include "pages/editor/runtime/editor_runtime.h"

#include <QContextMenuEvent>
#include <algorithm>
#include <cstring>
#include <QScrollBar>
#include <QtGlobal>

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexeryaml.h>
#include <Qsci/qsciscintilla.h>

namespace {

using editor_runtime::CodeLanguage;

constexpr int kLineNumberMargin = 0;
constexpr int kFoldMargin = 2;
constexpr int kFoldMarginWidth = 20;
// Typing room kept in the document's buffers beyond a text given or imported:
// a share of its length, as the editor itself grows them, and at least this.
constexpr qsizetype kMinimumTypingRoom = 64 * 1024;
constexpr qsizetype kTypingRoomShare = 6;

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
    setFrameShape(QFrame::NoFrame);
    // The page shows its own menu.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QObject::connect(this, &QsciScintilla::textChanged, this, [this] {
      fitLineNumbers();
      if (handlers_.textChanged) handlers_.textChanged();
    });
    QObject::connect(this, &QsciScintilla::selectionChanged, this, [this] {
      if (handlers_.selectionChanged) handlers_.selectionChanged();
    });
    QObject::connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
      if (handlers_.selectionChanged) handlers_.selectionChanged();
    });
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

  void setReadOnly(bool readOnly) override { QsciScintilla::setReadOnly(readOnly); }

  QString text() const override { return QsciScintilla::text(); }

  void setText(const QString& text) override {
    const bool readOnly = isReadOnly();
    QsciScintilla::setReadOnly(false);
    given_ = text.toUtf8();
    SendScintilla(SCI_CLEARALL);
    reserveFor(given_.size());
    SendScintilla(SCI_SETTEXT, 0UL, given_.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    QsciScintilla::setReadOnly(readOnly);
  }

  bool isModified() const override {
    // The save point is where setText left the text: back there, it is the same.
    if (!SendScintilla(SCI_GETMODIFY)) return false;
    const auto length = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
    if (length != given_.size()) return true;
    const auto* bytes = reinterpret_cast<const char*>(static_cast<quintptr>(SendScintilla(SCI_GETCHARACTERPOINTER)));
    return bytes == nullptr || std::memcmp(bytes, given_.constData(), static_cast<std::size_t>(length)) != 0;
  }

  void replaceText(const QString& text) override {
    if (isReadOnly()) return;
    const QByteArray bytes = text.toUtf8();
    beginUndoAction();
    SendScintilla(SCI_CLEARALL);
    reserveFor(bytes.size());
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    endUndoAction();
    setCursorPosition(0, 0);
  }

  bool canUndo() const override { return isUndoAvailable(); }
  bool canRedo() const override { return isRedoAvailable(); }
  void undo() override { QsciScintilla::undo(); }
  void redo() override { QsciScintilla::redo(); }

  std::pair<int, int> selection() const override {
    const auto start = SendScintilla(SCI_GETSELECTIONSTART);
    const auto end = SendScintilla(SCI_GETSELECTIONEND);
    const QByteArray bytes = text().toUtf8();
    return {utf16Position(bytes, start), utf16Position(bytes, end)};
  }

  void setSelection(int start, int end) override {
    const QString all = text();
    const long from = bytePosition(all, start);
    const long to = bytePosition(all, end);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(to), from);
  }

  QString selectedText() const override { return QsciScintilla::selectedText(); }

  QRect selectionStartRect() const override { return rectAt(SendScintilla(SCI_GETSELECTIONSTART)); }
  QRect selectionEndRect() const override { return rectAt(SendScintilla(SCI_GETSELECTIONEND)); }

  void copy() override { QsciScintilla::copy(); }
  void cut() override { QsciScintilla::cut(); }
  void paste() override { QsciScintilla::paste(); }
  void selectAll() override { QsciScintilla::selectAll(true); }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (handlers_.contextMenu) handlers_.contextMenu(event->pos());
    event->accept();
  }

 private:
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

  // Makes the empty document's buffers (its text and its colours) hold `bytes`
  // and room to type beyond them. Filled exactly, as they otherwise would be,
  // the buffers have a few bytes to spare, and a keystroke past them copies the
  // whole text into larger ones: a pause of a second for a long profile.
  // Emptying the document frees its buffers, so this comes after that.
  void reserveFor(qsizetype bytes) {
    const qsizetype room = std::max(kMinimumTypingRoom, bytes / kTypingRoomShare);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(bytes + room));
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
  // The text as setText gave it, in the editor's own encoding.
  QByteArray given_;
};

}  // namespace

extern "C" Q_DECL_EXPORT editor_runtime::CodeEditor* norvale_editor_create(QWidget* parent) {
  return new ScintillaEditor(parent);
}
