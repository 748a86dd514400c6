#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

// Start with the system, as the current user's registry holds it:
//   Software\Microsoft\Windows\CurrentVersion\Run                              lumvik = "<exe>"
//   Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run    lumvik = 02 00 .. (12 bytes)
// The Run value holds the executable's path in quotes, so a path with blanks
// cannot be read as another program followed by arguments.
class AutoLaunch {
 public:
  static constexpr auto kName = "lumvik";

  AutoLaunch(const AutoLaunch&) = delete;
  AutoLaunch& operator=(const AutoLaunch&) = delete;

  [[nodiscard]] QCoro::Task<bool> isEnable() const;
  // Each gives whether the registry took the change.
  [[nodiscard]] QCoro::Task<bool> enable() const;
  [[nodiscard]] QCoro::Task<bool> disable() const;
  // Changes the registry only when its state differs from `wanted`.
  [[nodiscard]] QCoro::Task<> updateStatus(bool wanted) const;

  [[nodiscard]] static QString runValue(const QString& executablePath);
  // Enabled when the Run value is this executable's (quoted, or bare as an
  // earlier version wrote it) and the approval is absent, shorter than 2 bytes,
  // or has bit 0 of its first byte clear.
  [[nodiscard]] static bool isEnabledBy(const std::optional<QString>& run, const std::optional<QByteArray>& approved,
                                        const QString& executablePath);
  // Whether `updateStatus(wanted)` writes: the state differs, or it is enabled
  // through a bare Run value that is to be quoted.
  [[nodiscard]] static bool needsChange(bool wanted, const std::optional<QString>& run,
                                        const std::optional<QByteArray>& approved, const QString& executablePath);

 private:
  friend AutoLaunch& autoLaunch();
  AutoLaunch() = default;
};

AutoLaunch& autoLaunch();
