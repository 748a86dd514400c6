#pragma once

// Why something failed, in the current language: the reasons the client's own
// steps give (a download, a file read or written, the kernel's start, the
// kernel's configuration) for its notices, message boxes and dialogs. Each is a
// clause that the sentences around it may quote ("… closes: <reason>"). What a
// peer said (a server's status line, what a script threw), what the system
// said (its words for an error) and names from outside (addresses, files,
// profiles) go in as arguments as they were given, and are quoted cut to a
// readable length (outside_text::cut): the caller logs them whole.
// Used on the user-interface thread only.

#include <QString>
#include <QtGlobal>

namespace reason_texts {

// ---- sizes ----

// A size limit in the largest whole unit: "64 MiB", "256 KiB", "100 bytes".
[[nodiscard]] QString sizeLimit(qint64 bytes);

// ---- downloads; `url` is the address in the form safe to show ----

[[nodiscard]] QString downloadNotHttp();
[[nodiscard]] QString downloadGivenUp(const QString& url);
[[nodiscard]] QString downloadTooLarge(const QString& url, qint64 limit);
[[nodiscard]] QString downloadTimedOut(const QString& url);
// A compressed body that cannot be unpacked (one that unpacks past the size
// limit is too large, as any other).
[[nodiscard]] QString downloadDamaged(const QString& url);
// A body packed in an encoding the client did not ask for.
[[nodiscard]] QString downloadPackedUnasked(const QString& url);
// The transfer broke after the status; `cause` is one of the network causes below.
[[nodiscard]] QString downloadBrokeOffAfter(const QString& url, qint64 arrived, qint64 announced, const QString& cause);
[[nodiscard]] QString downloadBrokeOff(const QString& url, const QString& cause);
// No answer came at all.
[[nodiscard]] QString downloadFailed(const QString& url, const QString& cause);
// `statusLine` is the server's own: the code and its reason phrase.
[[nodiscard]] QString serverAnswered(const QString& statusLine, const QString& url);

// Network causes, for the sentences above.
[[nodiscard]] QString connectionRefused();
[[nodiscard]] QString hostNotFound();
[[nodiscard]] QString connectionClosed();
[[nodiscard]] QString secureConnectionFailed();
[[nodiscard]] QString proxyFailed();
[[nodiscard]] QString networkUnavailable();
[[nodiscard]] QString networkError(int code);

// ---- files; `file` names the file as the user knows it (its path or name) ----

[[nodiscard]] QString fileTooLarge(const QString& file, qint64 limit);
[[nodiscard]] QString fileMissing(const QString& file);
// A folder picked where a file is wanted.
[[nodiscard]] QString fileIsFolder(const QString& file);
[[nodiscard]] QString fileNotAllowed(const QString& file);
// `systemWords`: the system's own reason.
[[nodiscard]] QString fileNotRead(const QString& file, const QString& systemWords);
// A write refused; `cause` is one of the write causes below, or the system's words.
[[nodiscard]] QString fileNotWritten(const QString& file, const QString& cause);
[[nodiscard]] QString noSpaceLeft();
[[nodiscard]] QString writeDenied();
// The system stopped a write without words of its own.
[[nodiscard]] QString writeNotCompleted();
// A write the disk took no part of for `seconds`: it hangs.
[[nodiscard]] QString diskTookNothing(long long seconds);
[[nodiscard]] QString folderNotCreated(const QString& folder);
[[nodiscard]] QString qrReaderMissing();

// ---- profiles; `profile` is the name the user gave it ----

// The kernel's check could not run: its copy of the configuration (of the
// profile) could not be written.
[[nodiscard]] QString configNotChecked(const QString& cause);
[[nodiscard]] QString profileNotChecked(const QString& profile, const QString& cause);
[[nodiscard]] QString profileNotSaved(const QString& profile, const QString& cause);
[[nodiscard]] QString checkFileNotRemoved(const QString& path);
[[nodiscard]] QString profileFileNotCreated(const QString& path, const QString& cause);

// ---- the kernel ----

[[nodiscard]] QString geoDataNotCopied(const QString& home, const QString& cause);
[[nodiscard]] QString geoAssetMissing(const QString& name);
[[nodiscard]] QString kernelSocketNotBound(const QString& cause);
[[nodiscard]] QString addressInUse();
[[nodiscard]] QString notAllowedBySystem();
[[nodiscard]] QString socketError(int code);
[[nodiscard]] QString noReasonGiven();
// `method` is the kernel method's own name.
[[nodiscard]] QString kernelNoAnswer(const QString& method);
[[nodiscard]] QString kernelNotRunning(const QString& method);
[[nodiscard]] QString kernelDidNotConnect(const QString& seconds);
[[nodiscard]] QString kernelCrashedEarly();
[[nodiscard]] QString kernelExitedEarly(int exitCode);
[[nodiscard]] QString kernelNotStarted(const QString& program, const QString& cause);
[[nodiscard]] QString programMissing();
[[nodiscard]] QString kernelStartCancelled();
[[nodiscard]] QString notInsideHome(const QString& path);

// ---- the kernel's configuration ----

[[nodiscard]] QString configNotMap();
[[nodiscard]] QString controlApiWithoutSecret();
// `key` is the configuration's own key.
[[nodiscard]] QString configNeedsList(const QString& key);

// ---- providers ----

[[nodiscard]] QString providerOutsideFolder(const QString& path);
[[nodiscard]] QString providerNotText();

// ---- user scripts; the script's own words (what it threw) go in as given ----

[[nodiscard]] QString scriptEngineDown();
[[nodiscard]] QString scriptThrewAtLine(const QString& thrown, int line);
// `returned` is one of the scriptReturned… texts below.
[[nodiscard]] QString scriptNotObject(const QString& returned);
[[nodiscard]] QString scriptReturnedNull();
[[nodiscard]] QString scriptReturnedUndefined();
[[nodiscard]] QString scriptReturnedArray();
[[nodiscard]] QString scriptReturnedFunction();
[[nodiscard]] QString scriptReturnedObject();
[[nodiscard]] QString scriptReturnedString();
[[nodiscard]] QString scriptReturnedNumber();
[[nodiscard]] QString scriptReturnedBoolean();
[[nodiscard]] QString scriptReturnedOther();
[[nodiscard]] QString scriptNotJson();
[[nodiscard]] QString scriptNeverSettled();
[[nodiscard]] QString scriptTimeLimit(double seconds);
[[nodiscard]] QString scriptMemoryLimit(qint64 bytes);
[[nodiscard]] QString scriptEngineOutOfMemory();
[[nodiscard]] QString scriptStopped();
[[nodiscard]] QString scriptFailed();
// What the script's `fetch` throws (its TypeError's message).
[[nodiscard]] QString scriptFetchNotHttp();
[[nodiscard]] QString scriptFetchTimedOut();
[[nodiscard]] QString scriptFetchNoAnswer();
// `cause` is one of the download reasons above.
[[nodiscard]] QString scriptFetchFailed(const QString& cause);

}  // namespace reason_texts
