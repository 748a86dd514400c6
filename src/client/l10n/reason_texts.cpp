/*
 * Builds the clauses that say why something failed, in the current language. A function pairs a
 * message key with its arguments, and an argument's place in the list is the number of its "{n}"
 * in the pattern. The result is a finished string, so it does not follow a later change of
 * language. Clauses can nest, as the one from sizeLimit does in others. The lookups in
 * message_text belong to the user-interface thread, so these functions do too.
 */
#include "l10n/reason_texts.h"

#include "base/outside_text.h"
#include "l10n/message_text.h"

namespace reason_texts {
namespace {

// A key that no table holds comes back as the key itself, so a misspelt one shows up in the user's
// text and not at compile time. The keys are plain ASCII, which fromLatin1 converts unchanged.
QString text(const char* key, const QStringList& arguments = {}) {
  return message_text::sentence(QString::fromLatin1(key), arguments);
}

// Plain digits without grouping: 1048576 stays "1048576". Error and exit codes pass through here
// too, and a negative one keeps its minus sign.
QString number(qint64 value) { return QString::number(value); }

// What a peer or the system gave (an address, a file's name, a server's
// status line, what a script threw), as a reason quotes it: cut to a readable
// length.
QString quoted(const QString& words) { return outside_text::cut(words); }

}  // namespace

// Names the largest unit that divides the size without a remainder, so nothing is rounded:
// 10485760 gives 10 MiB, 1572864 gives 1536 KiB rather than 1.5 MiB, and 1500 stays in bytes.
QString sizeLimit(qint64 bytes) {
  constexpr qint64 kKiB = 1024;
  constexpr qint64 kMiB = kKiB * kKiB;
  // The lower bound keeps 0, which any unit divides, from becoming 0 MiB; it falls through to the
  // byte form.
  if (bytes >= kMiB && bytes % kMiB == 0) return text("reason_sizeMiB", {number(bytes / kMiB)});
  if (bytes >= kKiB && bytes % kKiB == 0) return text("reason_sizeKiB", {number(bytes / kKiB)});
  // Bytes take the plural lookup because the noun can change with the figure, as it does in
  // Russian; the two units above use one pattern for any figure.
  return message_text::count(QStringLiteral("reason_sizeBytes"), bytes);
}

QString downloadNotHttp() { return text("reason_downloadNotHttp"); }
QString downloadGivenUp(const QString& url) { return text("reason_downloadGivenUp", {quoted(url)}); }
QString downloadTooLarge(const QString& url, qint64 limit) {
  // The limit is itself a localized clause set into the outer one. The user sees the limit that
  // was passed, not the size that arrived.
  return text("reason_downloadTooLarge", {quoted(url), sizeLimit(limit)});
}
QString downloadTimedOut(const QString& url) { return text("reason_downloadTimedOut", {quoted(url)}); }
QString downloadDamaged(const QString& url) { return text("reason_downloadDamaged", {quoted(url)}); }
QString downloadPackedUnasked(const QString& url) { return text("reason_downloadPackedUnasked", {quoted(url)}); }
// Both figures stay exact digits instead of going through sizeLimit, so even a gap of one byte
// remains visible: 1048575 against 1048576. The cause goes in uncut, since it may be a clause
// whose outside parts were cut already.
QString downloadBrokeOffAfter(const QString& url, qint64 arrived, qint64 announced, const QString& cause) {
  return text("reason_downloadBrokeOffAfter", {quoted(url), number(arrived), number(announced), cause});
}
QString downloadBrokeOff(const QString& url, const QString& cause) {
  return text("reason_downloadBrokeOff", {quoted(url), cause});
}
QString downloadFailed(const QString& url, const QString& cause) { return text("reason_downloadFailed", {quoted(url), cause}); }
// The status line is "{0}" here and the address "{1}", unlike the other download clauses, where
// the address comes first.
QString serverAnswered(const QString& statusLine, const QString& url) {
  return text("reason_serverAnswered", {quoted(statusLine), quoted(url)});
}

QString connectionRefused() { return text("reason_connectionRefused"); }
QString hostNotFound() { return text("reason_hostNotFound"); }
QString connectionClosed() { return text("reason_connectionClosed"); }
QString secureConnectionFailed() { return text("reason_secureConnectionFailed"); }
QString proxyFailed() { return text("reason_proxyFailed"); }
QString networkUnavailable() { return text("reason_networkUnavailable"); }
QString networkError(int code) { return text("reason_networkError", {number(code)}); }

QString fileTooLarge(const QString& file, qint64 limit) { return text("reason_fileTooLarge", {quoted(file), sizeLimit(limit)}); }
QString fileMissing(const QString& file) { return text("reason_fileMissing", {quoted(file)}); }
QString fileIsFolder(const QString& file) { return text("reason_fileIsFolder", {quoted(file)}); }
QString fileNotAllowed(const QString& file) { return text("reason_fileNotAllowed", {quoted(file)}); }
// The system's own words are cut like the file name, whereas the `cause` of fileNotWritten is
// passed whole.
QString fileNotRead(const QString& file, const QString& systemWords) {
  return text("reason_fileNotRead", {quoted(file), quoted(systemWords)});
}
QString fileNotWritten(const QString& file, const QString& cause) { return text("reason_fileNotWritten", {quoted(file), cause}); }
QString noSpaceLeft() { return text("reason_noSpaceLeft"); }
QString writeDenied() { return text("reason_writeDenied"); }
QString writeNotCompleted() { return text("reason_writeNotCompleted"); }
QString diskTookNothing(long long seconds) { return text("reason_diskTookNothing", {QString::number(seconds)}); }
QString folderNotCreated(const QString& folder) { return text("reason_folderNotCreated", {quoted(folder)}); }
QString qrReaderMissing() { return text("reason_qrReaderMissing"); }

QString configNotChecked(const QString& cause) { return text("reason_configNotChecked", {cause}); }
QString profileNotChecked(const QString& profile, const QString& cause) {
  return text("reason_profileNotChecked", {quoted(profile), cause});
}
QString profileNotSaved(const QString& profile, const QString& cause) {
  return text("reason_profileNotSaved", {quoted(profile), cause});
}
QString checkFileNotRemoved(const QString& path) { return text("reason_checkFileNotRemoved", {quoted(path)}); }
QString profileFileNotCreated(const QString& path, const QString& cause) {
  return text("reason_profileFileNotCreated", {quoted(path), cause});
}

QString geoDataNotCopied(const QString& home, const QString& cause) {
  return text("reason_geoDataNotCopied", {quoted(home), cause});
}
QString geoAssetMissing(const QString& name) { return text("reason_geoAssetMissing", {quoted(name)}); }
QString kernelSocketNotBound(const QString& cause) { return text("reason_kernelSocketNotBound", {cause}); }
QString addressInUse() { return text("reason_addressInUse"); }
QString notAllowedBySystem() { return text("reason_notAllowedBySystem"); }
QString socketError(int code) { return text("reason_socketError", {number(code)}); }
QString noReasonGiven() { return text("reason_noReasonGiven"); }
// `method` goes in without a cut, here and in kernelNotRunning, so its full length reaches the
// user.
QString kernelNoAnswer(const QString& method) { return text("reason_kernelNoAnswer", {method}); }
QString kernelNotRunning(const QString& method) { return text("reason_kernelNotRunning", {method}); }
// Takes the seconds as finished text, so the caller decides how they are written; diskTookNothing
// and scriptTimeLimit format their own figure.
QString kernelDidNotConnect(const QString& seconds) { return text("reason_kernelDidNotConnect", {seconds}); }
QString kernelCrashedEarly() { return text("reason_kernelCrashedEarly"); }
QString kernelExitedEarly(int exitCode) { return text("reason_kernelExitedEarly", {number(exitCode)}); }
QString kernelNotStarted(const QString& program, const QString& cause) {
  return text("reason_kernelNotStarted", {quoted(program), cause});
}
QString programMissing() { return text("reason_programMissing"); }
QString kernelStartCancelled() { return text("reason_kernelStartCancelled"); }
QString notInsideHome(const QString& path) { return text("reason_notInsideHome", {quoted(path)}); }

QString configNotMap() { return text("reason_configNotMap"); }
QString controlApiWithoutSecret() { return text("reason_controlApiWithoutSecret"); }
QString configNeedsList(const QString& key) { return text("reason_configNeedsList", {quoted(key)}); }

QString providerOutsideFolder(const QString& path) { return text("reason_providerOutsideFolder", {quoted(path)}); }
QString providerNotText() { return text("reason_providerNotText"); }

QString scriptEngineDown() { return text("reason_scriptEngineDown"); }
// The thrown text can have any length and is cut; the line number is shown as given, with no
// offset added.
QString scriptThrewAtLine(const QString& thrown, int line) {
  return text("reason_scriptThrewAtLine", {quoted(thrown), number(line)});
}
// `returned` is set in uncut, which suits short fixed clauses such as those of the scriptReturned
// functions below.
QString scriptNotObject(const QString& returned) { return text("reason_scriptNotObject", {returned}); }
QString scriptReturnedNull() { return text("reason_scriptReturnedNull"); }
QString scriptReturnedUndefined() { return text("reason_scriptReturnedUndefined"); }
QString scriptReturnedArray() { return text("reason_scriptReturnedArray"); }
QString scriptReturnedFunction() { return text("reason_scriptReturnedFunction"); }
QString scriptReturnedObject() { return text("reason_scriptReturnedObject"); }
QString scriptReturnedString() { return text("reason_scriptReturnedString"); }
QString scriptReturnedNumber() { return text("reason_scriptReturnedNumber"); }
QString scriptReturnedBoolean() { return text("reason_scriptReturnedBoolean"); }
QString scriptReturnedOther() { return text("reason_scriptReturnedOther"); }
QString scriptNotJson() { return text("reason_scriptNotJson"); }
QString scriptNeverSettled() { return text("reason_scriptNeverSettled"); }
QString scriptTimeLimit(double seconds) { return text("reason_scriptTimeLimit", {QString::number(seconds)}); }
// A limit of 67108864 bytes reads as 64 MiB through sizeLimit.
QString scriptMemoryLimit(qint64 bytes) { return text("reason_scriptMemoryLimit", {sizeLimit(bytes)}); }
QString scriptEngineOutOfMemory() { return text("reason_scriptEngineOutOfMemory"); }
QString scriptStopped() { return text("reason_scriptStopped"); }
QString scriptFailed() { return text("reason_scriptFailed"); }
QString scriptFetchNotHttp() { return text("reason_scriptFetchNotHttp"); }
QString scriptFetchTimedOut() { return text("reason_scriptFetchTimedOut"); }
QString scriptFetchNoAnswer() { return text("reason_scriptFetchNoAnswer"); }
QString scriptFetchFailed(const QString& cause) { return text("reason_scriptFetchFailed", {cause}); }

}  // namespace reason_texts
