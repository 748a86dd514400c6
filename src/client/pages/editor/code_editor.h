#pragma once

// The code editor module (norvale_editor) beside the program, loaded when the
// first editor opens and never unloaded, so start-up does not map QScintilla.

#include "pages/editor/runtime/editor_runtime.h"

// A new editor inside `parent`; null when the module cannot be loaded.
[[nodiscard]] editor_runtime::CodeEditor* createCodeEditor(QWidget* parent);
