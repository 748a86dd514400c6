/*
 * Turns the result of a file write into text for the user, choosing the cause first and then
 * placing it in a sentence with the file's name.
 */
#include "common/file_reasons.h"

#include "l10n/reason_texts.h"

QString fileWriteCauseText(const platform::FileWriteResult& result) {
  switch (result.cause) {
    case platform::FileWriteCause::noSpace:
      return reason_texts::noSpaceLeft();
    case platform::FileWriteCause::denied:
      return reason_texts::writeDenied();
    // A result without a cause takes this way too, so the caller gets a text in every case.
    case platform::FileWriteCause::none:
    case platform::FileWriteCause::other:
      break;
  }
  return result.systemWords.isEmpty() ? reason_texts::writeNotCompleted() : result.systemWords;
}

QString fileWriteFailureText(const QString& file, const platform::FileWriteResult& result) {
  return reason_texts::fileNotWritten(file, fileWriteCauseText(result));
}
