/*
 * Answers system questions and closes or hides the window by awaiting the platform helpers;
 * authorizing builds on the admin check and tries an install only when that check is false.
 */
#include "common/system.h"

#include "common/print.h"
#include "common/window.h"
#include "common/windows.h"
#include "platform/os_version.h"

System& system() {
  static System instance;
  return instance;
}

QCoro::Task<int> System::version() const { co_return platform::os_version::windowsMajorVersion(); }

QCoro::Task<bool> System::checkIsAdmin() const {
  // Elevation alone settles the answer, so the service is not queried then.
  if (windows().isElevated()) co_return true;
  auto check = windows().checkService();
  co_return co_await std::move(check) == WindowsHelperServiceStatus::running;
}

QCoro::Task<AuthorizeCode> System::authorizeCore() const {
  auto isAdmin = checkIsAdmin();
  // Awaited outside the try, so an exception from the check reaches the caller instead of becoming
  // `error`.
  if (co_await std::move(isAdmin)) co_return AuthorizeCode::none;
  try {
    auto install = windows().registerService();
    // Awaiting inside the try lets the handler below also catch what the install throws while
    // running.
    co_return co_await std::move(install) ? AuthorizeCode::success : AuthorizeCode::error;
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("helper service install failed: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    co_return AuthorizeCode::error;
  }
}

QCoro::Task<> System::exit() const {
  auto close = window().close();
  co_await std::move(close);
}

QCoro::Task<> System::back() const {
  auto hide = window().hide();
  co_await std::move(hide);
}
