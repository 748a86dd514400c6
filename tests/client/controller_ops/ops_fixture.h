#pragma once

// The controller against the stand-in kernel with the debouncer on a manual
// clock, the kernel's configuration check (the controller's) and the file
// dialogs answered by the test.

#include "controller/controller_fixture.h"

#include <QImage>
#include <csignal>

#include "common/one_shot_timers.h"
#include "common/picker.h"
#include "common/print.h"
#include "common/profile_extension.h"

// Answers that the test sets; every dialog is cancelled by default.
struct DialogAnswers {
  std::optional<QString> open;
  std::optional<QString> save;
  std::optional<QImage> image;
  int opened = 0;
};

class ScriptedPickerDialogs final : public PickerDialogs {
 public:
  explicit ScriptedPickerDialogs(std::shared_ptr<DialogAnswers> answers) : answers_(std::move(answers)) {}
  std::optional<QString> openFile(const QString&) override {
    ++answers_->opened;
    return answers_->open;
  }
  std::optional<QString> saveFile(const QString&, const QString&) override { return answers_->save; }
  std::optional<QImage> pickImage(const QString&) override { return answers_->image; }

 private:
  std::shared_ptr<DialogAnswers> answers_;
};

inline constexpr FunctionTag kOpsTags[] = {
    FunctionTag::applyProfile,      FunctionTag::addCheckIpNum,   FunctionTag::savePreferences,
    FunctionTag::updateGroups,      FunctionTag::updateDelay,     FunctionTag::loadedProvider,
    FunctionTag::updateKarvoConfig, FunctionTag::setupKarvoConfig, FunctionTag::changeProxy,
    FunctionTag::checkIp,           FunctionTag::logs,            FunctionTag::requests};

class OpsE2E : public ControllerE2E {
 protected:
  void SetUp() override {
    ControllerE2E::SetUp();
    if (IsSkipped()) return;
    picker().setDialogs(std::make_unique<ScriptedPickerDialogs>(answers));
  }

  void TearDown() override {
    // An apply that a change of the current profile started ends first.
    if (controller_) {
      EXPECT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, 5000));
    }
    for (auto tag : kOpsTags) debouncer().cancel(tag);
    debouncer().useTimers(eventLoopTimers());
    commonPrint().setSink({});
    ProfileExtension::setValidator({});
    picker().setDialogs(nullptr);
    ControllerE2E::TearDown();
  }

  // The controller started (the profile applied, the proxy running), then the
  // debouncer on the manual clock. The profile files are checked by the
  // controller's kernel, as the controller installs it.
  void start() {
    makeOpsController();
    awaitTask(controller_->init());
    ASSERT_EQ(globalState().appState.coreStatus, CoreStatus::connected);
    // The start-up's own pending steps are dropped before the clock is swapped.
    for (auto tag : kOpsTags) debouncer().cancel(tag);
    debouncer().useTimers(clock);
  }

  // As makeController, with the TUN rights answered by `authorize`.
  void makeOpsController() {
    makeController([this]() -> QCoro::Task<AuthorizeCode> {
      ++authorizeAsked;
      co_return authorize;
    });
  }

  // Kills the kernel the bridge started, as a crash would, and waits until
  // the controller has seen it go.
  void killKernel(int guardMs = 60000) {
    const qint64 pid = bridge_->service->kernelProcessId();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.coreStatus == CoreStatus::disconnected; }, guardMs));
  }

  void advance(std::chrono::milliseconds by) {
    clock.advance(by);
    QCoreApplication::processEvents();
  }

  // Keeps every line of the client's log from now on.
  void capturePrint() {
    commonPrint().setSink([this](const QString& line, LogLevel level) { printed.emplace_back(line, level); });
  }
  [[nodiscard]] bool printedLine(const QString& text, std::optional<LogLevel> level = std::nullopt) const {
    for (const auto& [line, lineLevel] : printed)
      if (line.contains(text) && (!level || *level == lineLevel)) return true;
    return false;
  }

  [[nodiscard]] static QStringList profileFiles() {
    return QDir(appPath().profilesPath()).entryList(QDir::Files, QDir::Name);
  }

  ManualTimers clock;
  AuthorizeCode authorize = AuthorizeCode::none;
  int authorizeAsked = 0;
  std::vector<std::pair<QString, LogLevel>> printed;
  std::shared_ptr<DialogAnswers> answers = std::make_shared<DialogAnswers>();
};

// The JSON record a request carried in its data (sent as JSON text).
inline Json requestRecord(const Json& data) { return data.is_string() ? Json::parse(data.get<std::string>()) : data; }
