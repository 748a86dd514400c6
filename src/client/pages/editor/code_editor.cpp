/*
 * Resolves the editor module's factory function on the first call and makes every editor through
 * it.
 */
#include "pages/editor/code_editor.h"

#include <QLibrary>

#include "common/module_library.h"
#include "common/print.h"

editor_runtime::CodeEditor* createCodeEditor(QWidget* parent) {
  // Initialised once, so a failed load is remembered too: later calls return null without another
  // attempt or log line.
  static const editor_runtime::CreateEditor create = [] {
    QLibrary library;
    if (!loadModuleBeside(library, QStringLiteral("norvale_editor"))) {
      commonPrint().log(QStringLiteral("The editor module cannot be loaded: ") + library.errorString(), LogLevel::error);
      return editor_runtime::CreateEditor{};
    }
    // Destroying the local QLibrary does not unload the module, so this pointer stays valid.
    return reinterpret_cast<editor_runtime::CreateEditor>(library.resolve(editor_runtime::kCreateEditor));
  }();
  return create ? create(parent) : nullptr;
}
