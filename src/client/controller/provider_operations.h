#pragma once

// The kernel's external providers as the providers sheet changes them: update
// all, update one, and a file the user picked loaded into a provider. Each
// brings a kernel up first when none runs (AppController::kernelForUse); when
// none comes up nothing is sent, no row turns busy, and the failure says why.
// Each marks the provider busy in the providers cell while its request runs
// and puts the kernel's fresh record back afterwards.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "models/core/external_provider.h"

class AppController;

// A refusal of the client's own (the file is not text, the path is not the
// profile's, the file cannot be written); the text is shown to the user.
class ProviderFileError : public std::runtime_error {
 public:
  explicit ProviderFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace provider_ops {

// Updates every provider of the cell (any type) at once; then schedules a groups
// refresh. The failures in the order they ended, each "<name>: <message> \n".
[[nodiscard]] QCoro::Task<QStringList> updateAll(AppController& controller);

// Updates one provider; throws the kernel's message (CoreKernelError) or a
// missing answer. Whatever happens, the record is refreshed from the kernel and
// a groups refresh scheduled.
[[nodiscard]] QCoro::Task<> updateOne(AppController& controller, QString name);

// Loads `bytes` into the provider. Nothing happens without bytes or without a
// path. The bytes must be UTF-8 text and the provider's file must lie inside the
// current profile's provider folder; the kernel checks the content first, and
// only content it accepted replaces the file (written whole through a temporary
// file). Throws ProviderFileError or the kernel's message (CoreKernelError);
// a refusal leaves the old file. A groups refresh is scheduled in every case.
[[nodiscard]] QCoro::Task<> sideLoad(AppController& controller, ExternalProvider provider,
                                     QByteArray bytes);

// Picks a file (Picker.pickerFile) and side-loads it; nothing when cancelled.
[[nodiscard]] QCoro::Task<> pickAndSideLoad(AppController& controller, ExternalProvider provider);

// The kernel's record of the provider replaces the cell's; when the kernel gives
// none (or cannot be read), the cell's entry only loses its busy flag.
[[nodiscard]] QCoro::Task<> refresh(AppController& controller, QString name);

}  // namespace provider_ops
