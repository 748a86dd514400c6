#pragma once

// AppController: the client's use-case layer. Screens, the tray, hot keys and the
// account module start and stop the proxy, apply profiles and quit through it;
// it brings the kernel up, keeps it usable and keeps the state cells in step.
//
// It keeps no state of its own beyond its collaborators: the kernel operations,
// the user-interface ports and the preference store. Pending debounced calls live
// in the shared debouncer.
//
// One class, its member functions in one file per concern; each section below
// names its file.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/completer.h"
#include "common/debouncer.h"
#include "common/preferences.h"
#include "controller/proxy_run.h"
#include "controller/settings_in_force.h"
#include "controller/ui_ports.h"
#include "enum/enums.h"
#include "models/core/delay.h"
#include "models/core/params.h"
#include "models/karvo_config.h"
#include "models/profile.h"
#include "models/result.h"
#include "models/tracker_info.h"
#include "models/view_models.h"

class CoreController;
class SetupFailedError;
class PendingTimer;

struct AppControllerOptions {
  // nullptr: the process-wide ones.
  CoreController* core = nullptr;
  Preferences* preferences = nullptr;
  UiPorts ports;
  // Installs the helper service when TUN needs rights (System.authorizeCore).
  std::function<QCoro::Task<AuthorizeCode>()> authorizeCore;
  // Sets (port, bypass list) and clears the system proxy; default the
  // registered sink (controller/system_proxy_sink.h).
  std::function<bool(int, const QStringList&)> startSystemProxy;
  std::function<bool()> stopSystemProxy;
  // The least time a kernel connection step takes (none in service mode).
  std::chrono::milliseconds minimumConnectWait{300};
  bool serviceMode = false;
  // The window of the account module: the proxy runs only for a signed-in
  // account, and a session that ends stops it (account_session.cpp). Off for
  // the headless entry, which has no account.
  bool accountWindow = false;
  // The exit waits this long for the kernel to shut down; a kernel started
  // here that is still there then is killed, and the exit goes on.
  std::chrono::milliseconds exitWatchdog{3000};
  // The exit waits for the settings to be written for as long as the store's
  // writer goes on taking steps (a part of the file on the disk, at most
  // platform::kWritePart bytes, or the text made): a writer that takes no step
  // for this long stands on a disk that hangs.
  std::chrono::milliseconds exitSaveStall{30'000};
  // A stop waits this long for the kernel to stop its connection listener; a
  // kernel that does not answer by then is ended.
  std::chrono::milliseconds stopAnswerLimit{5000};
  // Filled by the profile and update-check operations; empty means not available.
  std::function<QCoro::Task<>(Profile)> updateProfileWithLatestUrl;
  std::function<QCoro::Task<>(QString)> addProfileFormURL;
  std::function<QCoro::Task<>()> autoCheckUpdate;
  // Backup files of stored settings that could not be read at start-up: the
  // user is told once where they were kept.
  std::vector<QString> settingsBackups;
};

class AppController final : public QObject {
  Q_OBJECT

 public:
  explicit AppController(AppControllerOptions options = {}, QObject* parent = nullptr);
  ~AppController() override;

  // ---- start-up (init_sequence.cpp) ----
  // After the first frame: tray, due profile updates, update check, start with
  // the system and window visibility (not awaited), then the damaged-store
  // question, the kernel connection and initialisation, the initial running
  // state, and `Init` set true.
  QCoro::Task<> init();
  // True when the preference store opened; otherwise asks whether to clear it
  // (its file is then kept in a backup beside it, never deleted) and quits,
  // whatever the answer.
  QCoro::Task<bool> handlePreference();
  // Stored settings that could not be read were kept in a backup: the user is
  // told once, where (not in service mode).
  void tellSettingsRecovered();
  // Incoming app links ask to import a profile from a URL.
  void initLink();
  // Updates, one after another, the profiles whose update interval has passed.
  QCoro::Task<> autoUpdateProfiles();

  // ---- the kernel connection (kernel_connection.cpp) ----
  // The kernel's presence, for whatever needs it: a start from any entry, a
  // set-up for a changed setting or list, a configuration check. Brings the
  // kernel up and initialises it when none runs, with the start's limits;
  // none when it runs, else why not, as a start tells it. One kernel comes up
  // at a time: a need that comes while one is being brought up waits for it
  // and takes its outcome. A kernel that runs again takes the notice that
  // said none does with it.
  QCoro::Task<std::optional<StartFailure>> ensureKernel();
  // The kernel's check of a configuration, the kernel brought up first:
  // empty when it is valid, else the kernel's reason. A check that could not
  // run throws (ConfigCheckNotRunError with why, when no kernel could be
  // brought up).
  // The profile files' check (ProfileExtension) is this one while the
  // controller lives.
  QCoro::Task<QString> checkConfig(QByteArray bytes);
  // The kernel for whatever asks it something besides a start, a set-up and a
  // check (a delay test, the groups, a provider's or the geo data's update,
  // the connections): when none runs, one is brought up and the current
  // profile set up on it, as at start-up (the proxy stays as it was). None
  // when one runs, else why not, as a clause the asker's sentence tells.
  QCoro::Task<std::optional<QString>> kernelForUse();
  // Starts the kernel; true when it is connected. A failed start sets the status
  // disconnected and logs why (the caller tells the user).
  QCoro::Task<bool> connectCore();
  // Initialises the kernel when it is not, then applies the current profile;
  // a kernel that cannot be initialised is told.
  QCoro::Task<> initCore();
  // Shuts the kernel connection down and brings it up again, and applies the
  // current profile. A running proxy goes through its steps again: it runs
  // once the new kernel listens, and stops (told, system proxy cleared) when a
  // step fails.
  QCoro::Task<bool> restartCore();

  // ---- a kernel that went away (kernel_crash.cpp) ----
  // The crash event: marks it disconnected and shuts the connection down.
  // While the proxy runs, brings it up again once per run through every step
  // of a start; a restart that fails at any step, or a second loss, is a
  // kernel lost for good (stopped, system proxy cleared, told with Start). A
  // kernel lost while the proxy is off is told (a window the user cannot see
  // holds the notice until the user can); whatever needs it next brings one
  // up. Either way what it had taken is forgotten.
  QCoro::Task<> handleCoreCrash(QString message);

  // ---- the account's session (account_session.cpp) ----
  // The account's session ended (a logout, the panel refusing it, the
  // start-up check, Clear Data): the proxy stops (a start under way too) and
  // the system proxy is cleared; what was said about the proxy goes with it.
  // The stored files stay. A window of the account module calls it on every
  // end of a session; the logout and Clear Data await it before they delete.
  QCoro::Task<> handleSessionEnd();
  // A start may be offered: not in a signed-out window of the account module.
  [[nodiscard]] bool offersStart() const;
  // A current profile the start may run and whose groups are offered: in a
  // window of the account module, one of the user's own (no account's mark)
  // or the signed-in account's own subscription, never another account's
  // (the same as none).
  [[nodiscard]] bool currentProfileRunnable() const;

  // ---- TUN rights (tun_rights.cpp) ----
  // Error with an empty message when the kernel was restarted
  // through the newly installed helper (the restart applied the profile).
  // Throws the localised "tunDesc" text when rights were refused.
  // One request asks at a time; the others wait for its answer and only the
  // newest of them goes on (the older give an error with an empty message, or
  // within a set-up success with the rights in force, and change nothing). A
  // refusal that a newer request overtook while the prompt was open does not
  // turn TUN off. A set-up does not wait for an open prompt: it goes on with the
  // rights in force.
  // Within a set-up (`forSetup`), a restart through a newly installed helper
  // does not apply the profile itself: it checks the rights again and gives
  // success, so that the set-up that asked goes on.
  QCoro::Task<Result<bool>> requestAdmin(bool enable, bool forSetup = false);

  // ---- the running state (proxy_status.cpp) ----
  // Starts the proxy when a start is under way or done already or auto-run
  // is on, else stops it.
  QCoro::Task<> initStatus();
  // True starts the proxy, false stops it. The later request wins: a start
  // that a stop overtakes at any of its steps ends stopped, and the other way
  // round. A start while one is under way waits for it.
  QCoro::Task<> updateStatus(bool isStart);
  // What a start gave: running, or why not (none when a later request
  // overtook it).
  struct StartResult {
    bool running = false;
    std::optional<StartFailure> failure;
  };
  // The start: the kernel up and initialised, the current profile applied
  // (config.yaml written and loaded), the listener started; running only when
  // every step answered that it worked, else stopped and told why.
  QCoro::Task<StartResult> startProxy();
  // A press of a start control (tray, hot key): starts a stopped proxy, stops
  // a running one or a start under way.
  void updateStart();
  // The proxy's state and its one owner.
  [[nodiscard]] ProxyRunState runState() const { return run_.state(); }
  // Update-loop tasks.
  QCoro::Task<> updateRunTime();
  QCoro::Task<> updateTraffic();
  // The "proxy" channel: set the system proxy while running with the setting on,
  // clear it otherwise. Once the exit has begun it only clears.
  void applySystemProxy(const ProxyState& state);

  // ---- the kernel set-up (kernel_setup.cpp) ----
  // Set-ups run one at a time and the latest request wins: a request made
  // while another runs waits for it, a set-up overtaken by a newer request
  // stops before it writes or loads anything (or sets groups) and leaves the
  // work to the newer one, and a set-up whose inputs the kernel has already
  // taken on this connection is not run again. A request made while a set-up
  // of the very inputs it would carry runs takes that one's outcome.
  QCoro::Task<> applyProfile(bool silence = false);
  void applyProfileDebounce(bool silence = false);
  // The full kernel set-up through the guarded run with the loading indicator.
  QCoro::Task<> setupKarvoConfig();
  void setupKarvoConfigDebounce();
  // After the override page closes: set up again when the inputs changed.
  void checkNeedSetup();
  // The profile choice changed.
  void handleChangeProfile();
  // The effective kernel configuration of a profile with the settings patch and
  // its overrides, as a set-up would write it (the kernel, brought up first
  // when none runs, reads the profile). On an error the error's text is shown
  // as a notice and the map is empty.
  QCoro::Task<Json> getConfigMap(QString profileId);

  // ---- live settings (live_settings.cpp) ----
  // The live kernel settings, without a new config.yaml. Waits for a set-up
  // that runs, so that its older config.yaml cannot undo the update.
  QCoro::Task<> updateKarvoConfig();
  void updateKarvoConfigDebounce();
  // The control API's secret, made and stored with the settings the first
  // time it is needed (for the settings screens to show for copying).
  QString controlApiSecret();

  // ---- what is read back from the kernel (groups_and_providers.cpp) ----
  // The groups read again. With no kernel running, a read the user asked
  // for (`bringUp`: the proxies page opened, another sort) brings one up
  // first (kernelForUse) and says why when none comes up; any other finds
  // none to ask. A read that brings no groups back (no kernel, the kernel
  // went, an error) leaves the groups as shown.
  QCoro::Task<> updateGroups(bool bringUp = false);
  void updateGroupsDebounce(bool bringUp = false);
  // The providers read again; with no kernel they stay as shown.
  QCoro::Task<> updateProviders();
  void addCheckIpNumDebounce();
  void setDelay(const Delay& delay);

  // ---- what the screens ask the kernel (kernel_requests.cpp) ----
  // Screens reach the kernel only through these: each brings a kernel up
  // when none runs (kernelForUse), or keeps what is shown and says why.
  // One delay to measure: the proxy as the kernel names it, and the test URL.
  struct DelayTarget {
    QString proxyName;
    QString url;
  };
  // Measures the delays of `targets`, every test sent at once: each shows as
  // being tested at once and its result as it comes (the results of one turn
  // stored together). When no kernel comes up, nothing is sent, every delay
  // shows as it did before and the user reads why; a test the kernel went
  // away with leaves its delay as it was. True when the tests were sent.
  QCoro::Task<bool> testDelays(std::vector<DelayTarget> targets);
  // The kernel's open connections; none when none could be read (the page
  // keeps what it shows). With `bringUp` a kernel is brought up when none
  // runs, and the user reads why when none comes up; without, a missing
  // kernel gives none quietly (a page that polls).
  QCoro::Task<std::optional<std::vector<TrackerInfo>>> readConnections(bool bringUp);
  // Closes one connection, or all; with no kernel there is none to close.
  void closeConnection(QString id);
  void closeConnections();
  // A geo data file updated by the kernel, brought up first when none runs;
  // throws why not (no kernel, its message, no answer).
  QCoro::Task<> updateGeoData(UpdateGeoDataParams params);

  // ---- the guarded run (safe_run.cpp) ----
  // Runs the task; an error is logged with `title` and shown as a notice (with
  // the loading indicator or when silent) or as a message dialog. True when the
  // task succeeded.
  struct SafeRun {
    bool needLoading = false;
    bool silence = true;
    std::optional<QString> title;
  };
  QCoro::Task<bool> safeRun(std::function<QCoro::Task<>()> task, SafeRun options);

  // ---- leaving (exit.cpp) ----
  QCoro::Task<> handleBackOrExit();
  // Clears the system proxy, shuts the kernel down (a kernel that does not
  // end within the watchdog's time is killed), then saves the settings and
  // ends the process. The save is waited for while the disk takes it, however
  // long the settings; one that fails, or a disk that stops taking it, is told:
  // with a window the user is asked to try again or quit anyway (the process
  // then ends with code 1), headless it goes to standard error and the
  // process ends with code 1.
  QCoro::Task<> handleExit();
  // The exit stopped waiting for a settings write that the disk stopped
  // taking: the process must end without waiting for the store's writer.
  [[nodiscard]] bool settingsWriteAbandoned() const { return writeAbandoned_; }
  // A failure the client cannot run past (CoreFatalError: geo data it cannot
  // copy, a kernel socket it cannot bind): logged as an error (standard error),
  // told in the dialogs' failure box with a window, then the orderly exit,
  // which ends the process with code 1. Never a success.
  QCoro::Task<> endOnFatalFailure(QString why);

  // ---- the settings on disk (preferences_saving.cpp) ----
  // Writes the settings as they are now; true once the file holds them (or a
  // newer save that carries them landed, or Clear Data dropped them). A save
  // the disk refuses is told in a notice that stays until the user closes it
  // or a later save lands; the settings stay in memory and the next save
  // tries again. A save asked for while the store is being cleared waits for
  // the clear: the settings it then writes are those that followed it.
  QCoro::Task<bool> savePreferences();
  void savePreferencesDebounce();
  // Empties the store and puts the defaults in every settings cell. When the
  // store could not be emptied nothing changes, and the result says why.
  QCoro::Task<std::optional<QString>> handleClear();

  // ---- window, tray, back block, pages (window_and_tray.cpp) ----
  QCoro::Task<> updateTray();
  QCoro::Task<> updateVisible();
  void backBlock();
  void unBackBlock();
  // Shows the page of `label` in the home shell (the current-page cell).
  void toPage(PageLabel label);

  [[nodiscard]] UiPorts& ports() { return options_.ports; }
  [[nodiscard]] CoreController& core() const { return *core_; }
  [[nodiscard]] bool exiting() const { return exiting_; }
  // The orderly exit has ended (the process exit was asked for).
  [[nodiscard]] bool exited() const { return exited_; }
  // The kernel connected now has taken a set-up (it runs the current profile
  // unless a newer change waits for its own set-up).
  [[nodiscard]] bool kernelSetUp() const { return setupTaken_.has_value(); }

 private:
  // ---- app_controller.cpp ----
  [[nodiscard]] Preferences& store() const;
  // After the tag's debounce, runs `task` of this controller detached (an error
  // logged as `what`); nothing runs once the controller is gone.
  void runDebounced(FunctionTag tag, QString what, std::function<QCoro::Task<>(AppController&)> task,
                    std::chrono::milliseconds wait = kDefaultDebounce);

  // A set-up that other set-ups keep overtaking is tried this often within
  // one start, or one need of the kernel.
  static constexpr int kSetupTries = 3;

  // ---- kernel_connection.cpp ----
  // Starts a new kernel; none when it is connected, else why not. A failure
  // the client cannot run past ends it. A call while a start runs takes that
  // start's outcome.
  QCoro::Task<std::optional<QString>> connectKernel();
  // Initialises the kernel when it is not; none when it is, else why not (the
  // kernel's message, its no, or no answer). A failure the client cannot run
  // past (the geo data) ends it. A call while one runs takes its outcome.
  QCoro::Task<std::optional<QString>> initialiseKernel();
  // The start and the initialisation themselves, which the two above share.
  QCoro::Task<std::optional<QString>> startKernel();
  QCoro::Task<std::optional<QString>> initialiseOnce();
  // The kernel went away (or is being replaced): what it had taken goes with
  // it, so that nothing is put back against a kernel that is gone and no text
  // speaks of a configuration it keeps.
  void forgetKernel();
  // Brings the kernel up again; while the proxy runs, through every step of a
  // start (with `applyProfile` the set-up is one of them; without, the set-up
  // that asked for the restart is, and the listener follows it).
  QCoro::Task<bool> restartKernel(bool applyProfile);
  // Stops the kernel's connection listener; a kernel that does not answer in
  // a short time is ended.
  QCoro::Task<bool> stopListenerBounded();

  // ---- account_session.cpp ----
  // Hears the end of every session of a window of the account module.
  void watchAccount();
  // A start for a signed-out window runs nothing: once the stored login is
  // known (the start-up reads it), true when someone is signed in; otherwise
  // the start `request` ends stopped, quietly (the sign-in page shows). False
  // too when a newer request overtook it meanwhile.
  QCoro::Task<bool> accountAllowsStart(std::uint64_t request);
  // A signed-in window's start with no profile of the account's to run
  // imports the account's subscription first, as the home's power button
  // does, whatever began the start: it waits for the start-up's import, then,
  // when that brought none, runs the forced refresh (joining one under way
  // for the same session). None when there is a profile to run now (the one
  // the import filled is chosen when the current one is another account's),
  // or when the start `request` was overtaken meanwhile (a session that ended
  // during the import ends it quietly); else the import's failure.
  QCoro::Task<std::optional<StartFailure>> accountProfile(std::uint64_t request);

  // The notice's Start, none over a signed-out window.
  [[nodiscard]] std::optional<MessageAction> startOffer();
  // Auto-run asks for a start at start-up: it is on and, in a window of the
  // account module, someone is signed in (once the stored login is known).
  [[nodiscard]] bool autoRunWanted() const;

  // ---- tun_rights.cpp ----
  // The TUN setting to send when `wanted` is asked for: off in service mode,
  // else what the rights in force allow once requestAdmin answered. None when
  // the request gave an error or the controller went away (the caller stops).
  QCoro::Task<std::optional<bool>> tunToSend(bool wanted, bool forSetup);

  // ---- proxy_status.cpp ----
  // The traffic figures and the run time the update loop kept.
  void clearRunFigures();
  // The steps of a start (or a restart) for `request`, each awaited: the
  // kernel up, initialised, the current profile applied, the listener
  // started. Running only when every step worked; a failure is given back
  // for the caller to end the request with (failed or lost). A start
  // overtaken by a newer request ends quietly.
  QCoro::Task<StartResult> runStart(std::uint64_t request);
  // The set-up step: the current profile applied on this kernel (config.yaml
  // written and loaded), groups and providers read.
  QCoro::Task<std::optional<StartFailure>> applyForStart(std::uint64_t request);
  // The kernel on this connection took a set-up of the current profile with
  // its overrides as they are now.
  [[nodiscard]] bool setupMatchesCurrent() const;
  // The listener step; on its yes the start is recorded and the loop runs.
  QCoro::Task<std::optional<StartFailure>> listenForStart(std::uint64_t request);
  QCoro::Task<> stopProxy();
  // The notice's action after a failed start or a lost kernel.
  [[nodiscard]] MessageAction startAgain();
  // A restart brought the kernel up within a set-up: its listener follows
  // once that set-up ends (kernel_setup.cpp).
  QCoro::Task<> resumeAfterSetup(std::uint64_t request, std::optional<QString> failure);

  // ---- kernel_setup.cpp ----
  // What a set-up request asks for besides the set-up itself.
  struct SetupRequest {
    // The groups and providers are read again afterwards.
    bool withGroups = false;
    // A start asks, and tells a failure itself: also the failure of a set-up
    // that another request asked for and the start waited for (whose asker
    // then tells nothing).
    bool forStart = false;
  };
  // Queues a set-up and runs it in its turn; false when a newer request took
  // it over. Errors reach the caller.
  QCoro::Task<bool> runSetup(SetupRequest request);
  // The same, its failure given rather than thrown (none when it did not fail).
  struct SetupEnd {
    std::exception_ptr failure;
  };
  QCoro::Task<SetupEnd> setupOutcome(SetupRequest request);
  // The inputs of a set-up, to tell whether the kernel has them already.
  struct SetupInputs {
    KarvoConfig patch;
    SetupState setupState;
    SetupParams setupParams;
    // Beside the set-up state, it shapes config.yaml's DNS section.
    bool appendSystemDns = false;
    bool operator==(const SetupInputs&) const = default;
  };
  // A set-up under way: what it was asked for with, and how it ended, for the
  // requests that wait for it rather than asking the kernel again.
  struct SetupUnderWay {
    SetupInputs asked;
    bool withGroups = false;
    bool overtaken = false;
    std::exception_ptr failure;
    bool startWaits = false;
    // Set once a newer request overtakes it: its script, when one still runs,
    // stops rather than run on for a result nobody takes.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  };
  // The inputs a set-up asked for now would carry, as the settings hold them
  // (before the TUN rights and the control API's secret are added).
  [[nodiscard]] SetupInputs askedSetup() const;
  // Waits for `running` to end and takes its outcome as `request`'s.
  QCoro::Task<bool> joinSetup(std::shared_ptr<SetupUnderWay> running, SetupRequest request);
  QCoro::Task<> applyProfileSteps(std::uint64_t ticket);
  // A set-up that failed with `words`: the settings it carried put back where
  // nobody changed them since, and the failure as the user reads it.
  [[nodiscard]] SetupFailedError setupFailed(const QString& words, const SettingsInForce::Sent& carried);
  QCoro::Task<> setupKarvoConfigSteps(std::uint64_t ticket);
  [[nodiscard]] bool superseded(std::uint64_t ticket) const { return ticket != setupWanted_ || exiting_; }

  // ---- exit.cpp ----
  void exitNow();
  // The kernel's shutdown, waited for at most `exitWatchdog`; a kernel still
  // there then is killed. Its failure reaches the caller.
  QCoro::Task<> shutDownKernelForExit();
  // The settings written before the exit; a failure is told (asked about
  // with a window, standard error headless) and sets the exit code.
  QCoro::Task<> saveBeforeExit();
  // A save, waited for while the store's writer takes steps; none when it
  // took none for `exitSaveStall`.
  QCoro::Task<std::optional<Preferences::SaveOutcome>> saveWhileWriterGoesOn();

  // ---- preferences_saving.cpp ----
  // savePreferences with the outcome; a save that a newer one or a clear
  // overtook gives that one's (superseded: a clear dropped it).
  QCoro::Task<Preferences::SaveOutcome> saveSettings();
  // The outcome of the save numbered `number` is known: it settles every
  // save asked for up to it.
  void settleSaves(std::uint64_t number, const Preferences::SaveOutcome& outcome);
  // Tells the user of a save's outcome: a failure in the notice that stays,
  // which a stored save takes away.
  void tellSaveOutcome(const Preferences::SaveOutcome& outcome);

  AppControllerOptions options_;
  CoreController* core_;
  bool exiting_ = false;
  bool exited_ = false;
  // The process's exit code: 1 once a failure ended the client.
  int exitCode_ = 0;
  // The notice that the settings could not be saved, while it may stay.
  QString saveFailureNotice_;
  // Settings saves: the number of the latest asked for, the latest whose
  // outcome is known with that outcome, and the wait for the next one known.
  std::uint64_t savesAsked_ = 0;
  std::uint64_t savesSettled_ = 0;
  Preferences::SaveOutcome settledOutcome_;
  Completer<void> saveSettled_;
  // A clear of the store under way: saves asked for meanwhile wait for it.
  std::optional<Completer<void>> clearing_;
  // See settingsWriteAbandoned.
  bool writeAbandoned_ = false;
  std::unique_ptr<PendingTimer> watchdog_;
  // The proxy's state: its one owner.
  ProxyRun run_;
  // A running proxy whose kernel a set-up's rights request brought up again:
  // its listener waits for that set-up.
  std::optional<std::uint64_t> listenAfterSetup_;
  // restartCore is shutting the kernel down and bringing it up.
  bool restarting_ = false;
  // A kernel start, and an initialisation, under way: later calls take their outcome.
  std::optional<Completer<std::optional<QString>>> connecting_;
  std::optional<Completer<std::optional<QString>>> initialising_;
  // The kernel connected now said it is initialised (or took the
  // initialisation); a new kernel, or one lost, has not.
  bool kernelInitialised_ = false;
  // A restart through a helper installed just now is running.
  bool adminRestarting_ = false;
  // Rights requests: the number of the latest, whether one asks (or restarts
  // through the helper it installed; the others wait for `rightsFree_`).
  std::uint64_t rightsWanted_ = 0;
  // What a prompt's answer covers: the latest request that wanted TUN off, and
  // the latest request a refusal answered (those made while its prompt was open).
  std::uint64_t rightsLastTunOffWish_ = 0;
  std::uint64_t rightsRefusedThrough_ = 0;
  bool rightsBusy_ = false;
  Completer<void> rightsFree_;
  // Set-ups: the number of the latest request, whether one runs (the others
  // wait for `setupEnded_`), whether an overtaken request wanted the groups
  // reloaded, and the inputs the kernel took on this connection.
  std::uint64_t setupWanted_ = 0;
  bool setupRunning_ = false;
  Completer<void> setupEnded_;
  bool groupsWanted_ = false;
  std::optional<SetupInputs> setupTaken_;
  std::shared_ptr<SetupUnderWay> setupUnderWay_;
  // The user's kernel settings the kernel runs with; a refused request puts them back.
  SettingsInForce inForce_;
  // The number of the latest groups read: an older read that ends later is not shown.
  std::uint64_t groupsRead_ = 0;
  // A debounced read of the groups was asked for by the user: it brings a kernel up.
  bool groupsBringUp_ = false;
};

// What an editor of the settings awaits before it closes: the settings written
// now by the application's controller; true once the file holds them, and
// without a controller (nothing to write them to).
QCoro::Task<bool> writeSettingsNow();
