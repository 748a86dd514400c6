#pragma once

// The entry of the code editor module (norvale_editor, QScintilla): the client
// loads it when the first editor page opens (pages/editor/code_editor.h), so
// start-up does not map the editor library.
//
// Positions and lengths are in UTF-16 code units of the whole text, as QString counts them.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <utility>

#include "widgets/theme/code_palette.h"

class QScrollBar;
class QWidget;

namespace editor_runtime {

enum class CodeLanguage { plain, yaml, javaScript, json };

struct EditorHandlers {
  std::function<void()> textChanged;
  std::function<void()> selectionChanged;
  // A context menu was asked for at this point (the editor's coordinates).
  std::function<void(QPoint)> contextMenu;
};

class CodeEditor {
 public:
  virtual ~CodeEditor() = default;

  // The editor itself; its parent owns it, and deleting it deletes the editor.
  [[nodiscard]] virtual QWidget* widget() = 0;
  virtual void setHandlers(EditorHandlers handlers) = 0;

  // Colouring for one language, in the font and palette given.
  virtual void setStyle(CodeLanguage language, const QFont& font, const CodePalette& palette) = 0;
  // The editor's scroll bars (it takes ownership).
  virtual void setScrollBars(QScrollBar* vertical, QScrollBar* horizontal) = 0;
  // Space between the text and the right edge.
  virtual void setRightPadding(int pixels) = 0;
  virtual void setReadOnly(bool readOnly) = 0;

  // The whole text, copied: long for a long text, so not for every keystroke.
  [[nodiscard]] virtual QString text() const = 0;
  // The whole text's length in UTF-8.
  [[nodiscard]] virtual qsizetype utf8Length() const = 0;
  // The whole text in UTF-8 copied into `bytes`, resized to it (within the
  // room it has, no new memory is taken), not decoded: decoding a long text,
  // and making the memory it is copied into, is for a worker.
  virtual void copyUtf8Text(QByteArray& bytes) const = 0;
  // A new text with an empty history, laid out away from the window as an
  // import is and shown at once when it is ready: the window never waits for
  // a long text. Meanwhile the editor shows no text and takes no input,
  // text() gives the new text, isModified() is false, and an import asked for
  // follows the text. `shown` is called once the text is shown, or when the
  // editor closes or is given another text first.
  virtual void setText(const QString& text, std::function<void()> shown = {}) = 0;
  // Whether the text differs from the one setText gave, compared inside the
  // editor without copying: no work at all while the given text stands where
  // it was given (also after undoing back to it), and a byte comparison only
  // when the length is the same as the given text's, and then only of the
  // bytes between the first and the last edit.
  [[nodiscard]] virtual bool isModified() const = 0;
  // The whole text replaced by `utf8` as one step of its own, after what was
  // typed before it: undo gives back exactly the text before it, redo brings
  // it again, and undo and redo walk the same steps across any number of
  // imports. The text is laid out away from the window, which shows the text
  // as it was, read-only, meanwhile; `shown` is called once the new text is
  // shown, or when the replacement ends without it (a read-only editor, a
  // newer replacement or a new text taking over, the editor closing).
  virtual void replaceText(QByteArray utf8, std::function<void()> shown = {}) = 0;

  [[nodiscard]] virtual bool canUndo() const = 0;
  [[nodiscard]] virtual bool canRedo() const = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;

  // The selection as (start, end), equal when empty.
  [[nodiscard]] virtual std::pair<int, int> selection() const = 0;
  // Selects the range and scrolls it into view.
  virtual void setSelection(int start, int end) = 0;
  // The same for a range in bytes of the text's UTF-8 (as copyUtf8Text copies
  // it), found without reading the text before it: immediate in a long text.
  virtual void setUtf8Selection(qsizetype start, qsizetype end) = 0;
  [[nodiscard]] virtual QString selectedText() const = 0;
  // Where the selection's start and end stand (the editor's coordinates).
  [[nodiscard]] virtual QRect selectionStartRect() const = 0;
  [[nodiscard]] virtual QRect selectionEndRect() const = 0;
  virtual void copy() = 0;
  virtual void cut() = 0;
  virtual void paste() = 0;
  virtual void selectAll() = 0;
};

// CodeEditor* norvale_editor_create(QWidget* parent)
inline constexpr const char* kCreateEditor = "norvale_editor_create";
using CreateEditor = CodeEditor* (*)(QWidget*);

}  // namespace editor_runtime
