/*
 * Installs a validator that passes configuration bytes to the core controller and returns its text
 * answer.
 */
#include "core/profile_kernel_check.h"

#include "common/profile_extension.h"
#include "core/controller.h"

void installProfileKernelCheck() {
  ProfileExtension::setValidator([](QByteArray bytes) -> QCoro::Task<QString> {
    auto check = coreController().validateConfigFormBytes(std::move(bytes));
    co_return co_await std::move(check);
  });
}
