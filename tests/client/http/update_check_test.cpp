#include <gtest/gtest.h>

#include "await_task.h"
#include "common/request.h"

namespace {

TEST(UpdateCheck, GivesWhatTheAccountModuleAnswers) {
  EXPECT_FALSE(awaitTask(request().checkForUpdate()).has_value());

  const UpdateCheckResult offered{true, false, QStringLiteral("1.2.0"), QStringLiteral("notes"),
                                  QStringLiteral("https://dl.example/x.exe")};
  request().setUpdateChecker([offered]() -> QCoro::Task<std::optional<UpdateCheckResult>> { co_return offered; });
  EXPECT_EQ(awaitTask(request().checkForUpdate()), offered);

  request().setUpdateChecker([]() -> QCoro::Task<std::optional<UpdateCheckResult>> { co_return std::nullopt; });
  EXPECT_FALSE(awaitTask(request().checkForUpdate()).has_value());
  request().setUpdateChecker({});
}

}  // namespace
