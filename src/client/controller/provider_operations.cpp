/*
 * Runs the kernel's external provider requests as coroutines and mirrors their progress in the
 * shared providers cell. updateAll, updateOne and sideLoad first wait for a kernel, then send the
 * request, fetch the provider's record again through refresh and end by scheduling a groups
 * refresh. The controller can be destroyed during a wait, so a QPointer to it is tested before it
 * is used again. updateAll collects failures as text lines, while updateOne and sideLoad hold the
 * exception until their closing steps are done and then rethrow it.
 */
#include "controller/provider_operations.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <memory>
#include <stdexcept>
#include <optional>
#include <vector>

#include "cells/cell.h"
#include "common/file_reasons.h"
#include "common/app_path.h"
#include "common/picker.h"
#include "controller/app_controller.h"
#include "l10n/message_text.h"
#include "l10n/reason_texts.h"
#include "core/controller.h"
#include "core/errors.h"
#include "platform/atomic_file.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

namespace provider_ops {
namespace {

// Gives a copy of the entry, so a caller may change it freely, but the cell sees the change only
// once the copy is put back with setProvider.
[[nodiscard]] std::optional<ExternalProvider> cellEntry(const QString& name) {
  for (const auto& provider : providersProvider().value())
    if (provider.name == name) return provider;
  return std::nullopt;
}

// Does nothing when the cell has no provider of that name, so a provider that left the list during
// a request is not added again.
void setBusy(const QString& name, bool busy) {
  if (auto provider = cellEntry(name)) {
    provider->isUpdating = busy;
    providersProvider().setProvider(provider);
  }
}

// The text of the error in flight, for a failure line.
[[nodiscard]] QString currentErrorText() {
  // The bare throw raises the exception being handled once more to learn its type. It is valid
  // only inside a catch block: with no exception in flight it would terminate the program.
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Strict UTF-8: any malformed sequence refuses the whole text.
[[nodiscard]] std::optional<QString> decodeUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the bytes count as an error, instead of being
  // kept for a next call that never comes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to QString is what runs the decoder, so hasError means something only after
  // this line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The folder the current profile's provider files live in; none without a usable profile id.
[[nodiscard]] std::optional<QString> currentProviderFolder() {
  const auto id = currentProfileIdProvider().value();
  if (!id || !AppPath::isValidProfileId(*id)) return std::nullopt;
  return appPath().getProvidersDirPath(*id);
}

// Turns a failed write into an exception, so sideLoad handles it the same way as a refusal by the
// kernel.
void writeWhole(const QString& path, const QByteArray& bytes) {
  if (const auto written = platform::writeFileAtomically(path, bytes); !written)
    throw ProviderFileError(fileWriteFailureText(path, written));
}

// One provider of an update-all run: its failure line, if any, joins `failures`
// when it ends.
QCoro::Task<> updateForAll(QPointer<AppController> controller, QString name,
                           std::shared_ptr<QStringList> failures) {
  // The parameters are taken by value because the coroutine outlives the loop step that started
  // it; references to the loop's provider could dangle after the first wait.
  if (!controller) co_return;
  QString message;
  try {
    auto update = controller->core().updateExternalProvider(name);
    message = co_await std::move(update);
  } catch (...) {
    message = currentErrorText();
  }
  // An empty message means success. For a provider "geo" and the message "timeout" the line is
  // "geo: timeout \n".
  if (!message.isEmpty())
    failures->append(name + QStringLiteral(": ") + message + QStringLiteral(" \n"));
  if (!controller) co_return;
  auto fresh = refresh(*controller, name);
  co_await std::move(fresh);
}

// Why no provider was updated: no kernel came up to update it.
[[nodiscard]] QString notUpdated(const QString& why) {
  return message_text::ended(message_text::sentence(QStringLiteral("providersNotUpdated"), {why}));
}

}  // namespace

// After the wait only the cell is touched, not the controller. An exception while reading counts
// as no record, so the row still loses its busy mark and the caller's own failure is not replaced
// by this one.
QCoro::Task<> refresh(AppController& controller, QString name) {
  std::optional<ExternalProvider> fresh;
  try {
    auto read = controller.core().getExternalProvider(name);
    fresh = co_await std::move(read);
  } catch (const std::exception&) {
    fresh.reset();
  }
  if (fresh) {
    providersProvider().setProvider(fresh);
  } else {
    setBusy(name, false);
  }
}

QCoro::Task<QStringList> updateAll(AppController& controller) {
  QPointer<AppController> self(&controller);
  // With no kernel running one is brought up first; when none comes up no
  // row turns busy and the one failure says why.
  auto kernel = controller.kernelForUse();
  const auto why = co_await std::move(kernel);
  if (!self) co_return QStringList{};
  if (why) co_return QStringList{notUpdated(*why)};
  // A snapshot taken after the kernel wait: the busy marks and the requests below cover the same
  // providers, even if the cell changes meanwhile.
  const auto providers = providersProvider().value();
  auto failures = std::make_shared<QStringList>();
  // Every row turns busy in one change of the cell.
  auto busy = providers;
  for (auto& provider : busy) provider.isUpdating = true;
  // Skipped when nothing would change, that is, when the list is empty or every row is busy
  // already.
  if (busy != providers) providersProvider().set(std::move(busy));
  // Every request is sent before the first answer is awaited.
  std::vector<QCoro::Task<>> running;
  running.reserve(providers.size());
  // A QCoro task starts running when it is called, so this loop already sends the requests. Each
  // task appends its own failure, so awaiting them in list order below does not affect the order
  // of the lines.
  for (const auto& provider : providers)
    running.push_back(updateForAll(self, provider.name, failures));
  for (auto& task : running) co_await std::move(task);
  if (self) self->updateGroupsDebounce();
  co_return *failures;
}

QCoro::Task<> updateOne(AppController& controller, QString name) {
  QPointer<AppController> self(&controller);
  auto kernel = controller.kernelForUse();
  const auto why = co_await std::move(kernel);
  if (!self) co_return;
  if (why) throw std::runtime_error(notUpdated(*why).toStdString());
  // The failure is kept here because co_await is not allowed inside a catch block, and the refresh
  // that clears the busy mark has to be awaited on failure too.
  std::exception_ptr failure;
  setBusy(name, true);
  try {
    auto update = controller.core().updateExternalProvider(name);
    const QString message = co_await std::move(update);
    // The kernel reports a refusal as a non-empty message, not as an exception; throwing it here
    // sends both kinds of failure down the same path.
    if (!message.isEmpty()) throw CoreKernelError(message);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    auto fresh = refresh(*self, name);
    co_await std::move(fresh);
  }
  if (self) self->updateGroupsDebounce();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> sideLoad(AppController& controller, ExternalProvider provider, QByteArray bytes) {
  QPointer<AppController> self(&controller);
  // Tested before the kernel is asked for, so a call without bytes or without a path starts no
  // kernel; it goes straight to the groups refresh at the end.
  if (!bytes.isEmpty() && provider.path && !provider.path->isEmpty()) {
    auto kernel = controller.kernelForUse();
    const auto why = co_await std::move(kernel);
    if (!self) co_return;
    if (why) throw std::runtime_error(notUpdated(*why).toStdString());
  }
  std::exception_ptr failure;
  try {
    if (!bytes.isEmpty() && provider.path && !provider.path->isEmpty()) {
      const QString path = *provider.path;
      // Read after the kernel wait, so the path is checked against the profile that is current
      // now, not the one at the time of the call.
      const auto folder = currentProviderFolder();
      if (!folder || !AppPath::isInside(path, *folder)) {
        throw ProviderFileError(reason_texts::providerOutsideFolder(path));
      }
      const auto text = decodeUtf8(bytes);
      if (!text) throw ProviderFileError(reason_texts::providerNotText());
      auto load = controller.core().sideLoadExternalProvider(*text, provider.name);
      const QString message = co_await std::move(load);
      if (!message.isEmpty()) throw CoreKernelError(message);
      // Comes after the kernel's answer, so rejected content never reaches the disk. The original
      // bytes are written, not the decoded text encoded again.
      writeWhole(path, bytes);
      if (self) {
        auto fresh = refresh(*self, provider.name);
        co_await std::move(fresh);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) self->updateGroupsDebounce();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> pickAndSideLoad(AppController& controller, ExternalProvider provider) {
  QPointer<AppController> self(&controller);
  auto pick = picker().pickerFile();
  const auto file = co_await std::move(pick);
  if (!self) co_return;
  // A cancelled dialog ends here without an error and without asking for a kernel; the groups
  // refresh is still scheduled.
  if (!file) {
    self->updateGroupsDebounce();
    co_return;
  }
  auto load = sideLoad(*self, std::move(provider), file->bytes);
  co_await std::move(load);
}

}  // namespace provider_ops
