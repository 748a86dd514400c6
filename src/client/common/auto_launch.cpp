/*
 * Turns starting with the system on or off through two registry values, the command under Run and
 * the approval bytes under StartupApproved. The static functions judge values handed to them and
 * touch no registry; the coroutines read or write it and pass the values on. updateStatus()
 * compares the stored state with the wanted one and calls enable() or disable() only on a
 * difference. A RegistryError does not leave the coroutines: it is logged and ends in a false
 * result or a fallback.
 */
#include "common/auto_launch.h"

#include "common/print.h"
#include "common/protocol.h"
#include "platform/registry.h"
#include "platform/service_commands.h"

namespace {

const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kApprovedKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");
constexpr int kApprovedSize = 12;
// Bit 0 of 2 is clear, so what enable() writes reads back as enabled in isEnabledBy().
constexpr char kApprovedEnabled = 2;

QString name() { return QString::fromLatin1(AutoLaunch::kName); }

}  // namespace

AutoLaunch& autoLaunch() {
  static AutoLaunch instance;
  return instance;
}

QString AutoLaunch::runValue(const QString& executablePath) {
  return QLatin1Char('"') + windowsPath(executablePath) + QLatin1Char('"');
}

bool AutoLaunch::isEnabledBy(const std::optional<QString>& run, const std::optional<QByteArray>& approved,
                             const QString& executablePath) {
  // The bare path is what an unquoted entry of an earlier version holds; the
  // system still starts the client from it.
  if (!run || (*run != runValue(executablePath) && *run != executablePath)) return false;
  // A first byte of 2 gives 2 & 1 = 0, enabled; 3 gives 1, disabled.
  return !approved || approved->size() < 2 || (static_cast<unsigned char>(approved->at(0)) & 1u) == 0;
}

QCoro::Task<bool> AutoLaunch::isEnable() const {
  try {
    co_return isEnabledBy(platform::registry::string(kRunKey, name()), platform::registry::binary(kApprovedKey, name()),
                          Protocol::executablePath());
  } catch (const platform::registry::RegistryError& e) {
    commonPrint().log(QStringLiteral("auto launch: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    co_return false;
  }
}

QCoro::Task<bool> AutoLaunch::enable() const {
  try {
    platform::registry::setString(kRunKey, name(), runValue(Protocol::executablePath()));
    // Overwritten along with Run: an old approval with bit 0 set would keep isEnabledBy() false
    // despite the new command.
    QByteArray approved(kApprovedSize, '\0');
    approved[0] = kApprovedEnabled;
    platform::registry::setBinary(kApprovedKey, name(), approved);
    co_return true;
  } catch (const platform::registry::RegistryError& e) {
    commonPrint().log(QStringLiteral("auto launch: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    co_return false;
  }
}

QCoro::Task<bool> AutoLaunch::disable() const {
  try {
    platform::registry::removeValue(kRunKey, name());
    platform::registry::removeValue(kApprovedKey, name());
    co_return true;
  } catch (const platform::registry::RegistryError& e) {
    commonPrint().log(QStringLiteral("auto launch: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    co_return false;
  }
}

bool AutoLaunch::needsChange(bool wanted, const std::optional<QString>& run, const std::optional<QByteArray>& approved,
                             const QString& executablePath) {
  // Past this test a true `wanted` means isEnabledBy() found a Run value, so `*run` below is never
  // read from an empty optional. A Run value naming another executable counts as disabled, so with
  // `wanted` false it is left alone.
  if (isEnabledBy(run, approved, executablePath) != wanted) return true;
  // An unquoted entry is rewritten in the quoted form.
  return wanted && *run != runValue(executablePath);
}

QCoro::Task<> AutoLaunch::updateStatus(bool wanted) const {
  try {
    if (!needsChange(wanted, platform::registry::string(kRunKey, name()), platform::registry::binary(kApprovedKey, name()),
                     Protocol::executablePath()))
      co_return;
  } catch (const platform::registry::RegistryError& e) {
    commonPrint().log(QStringLiteral("auto launch: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    // With the state unknown, enabling is still tried, while disabling is dropped.
    if (!wanted) co_return;
  }
  // Neither change waits for anything, so it is done here rather than left running.
  auto change = wanted ? enable() : disable();
  co_await std::move(change);
}
