#pragma once

// The kernel's effective configuration: the selected profile as the kernel
// parses it, optionally rewritten by the user's script, overlaid with the
// settings patch, DNS, TUN, hosts, provider file locations and the added rules;
// written to `config.yaml` in the home directory and loaded by the kernel.
//
// The functions keep no state: whoever calls them (the application controller)
// gathers the inputs from the settings on its own thread, and the heavy steps run
// on worker threads with copies.

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/config.h"
#include "models/core/params.h"
#include "base/json_io.h"
#include "models/karvo_config.h"
#include "models/rule.h"
#include "models/view_models.h"
#include "platform/atomic_file.h"
#include "script/script_engine.h"

class CoreController;

// A step of the generation failed (a file not written, a part of the profile of
// the wrong kind). The text is shown to the user. A fault found on a worker
// thread carries its cause, and is told in the user's language once it is back
// on the interface thread (makeRealConfig does that).
class KernelConfigError : public std::runtime_error {
 public:
  enum class Cause { told, notMap, controlApiWithoutSecret, needsList };
  // A text already in the user's language.
  using std::runtime_error::runtime_error;
  // A fault to be told later; `key` is the configuration's key, for needsList.
  explicit KernelConfigError(Cause cause, const std::string& key = {});
  [[nodiscard]] Cause cause() const { return cause_; }
  // The text in the current language (interface thread only).
  [[nodiscard]] QString told() const;

 private:
  Cause cause_ = Cause::told;
  std::string key_;
};

// A newer set-up was asked for while this one ran: it stopped before writing
// or loading anything of its own.
class SetupSupersededError : public std::runtime_error {
 public:
  SetupSupersededError() : std::runtime_error("a newer set-up was asked for") {}
};

// What the merge takes into its worker thread, all copied.
struct MergeInputs {
  // The settings patch with its TUN part already as sent to the kernel.
  KarvoConfig patch;
  // Empty when the profile uses a script.
  std::vector<Rule> addedRules;
  // The client's user agent, used when the patch names none.
  QString userAgent;
  bool appendSystemDns = false;
  bool overrideDns = false;
  QString profilesPath;
  QString profileId;
};

// Everything a set-up needs, gathered from the settings.
struct KernelConfigInputs {
  KarvoConfig patch;
  SetupState setupState;
  QString userAgent;
  bool appendSystemDns = false;
  RouteMode routeMode = RouteMode::config;
  bool overrideDns = false;
  QString profilesPath;
  QString configFilePath;
  // Sent with the kernel's set-up request.
  SetupParams setupParams;
  ScriptLimits scriptLimits;

  // From the settings: the user agent (PackageInfoExtension::ua), the network
  // settings, the override-DNS switch, the home directory's paths and the
  // current profile's selections with the test URL. `patch` and `setupState`
  // are given because the caller may pass others than the stored ones.
  [[nodiscard]] static KernelConfigInputs fromSettings(const Config& config, const KarvoConfig& patch,
                                                       const SetupState& setupState);
};

namespace kernelconfig {

// The inputs that decide whether a new set-up is needed (reads only `config`).
// Added rules: the profile's own, then the global rules it does not disable.
[[nodiscard]] SetupState getSetupState(const Config& config, const std::optional<QString>& profileId);

// The current profile's selections (none without a current profile) and the test URL.
[[nodiscard]] SetupParams getSetupParams(const Config& config);

// The merge, on the calling thread: `profile` overlaid with the inputs. Keys the
// profile has keep their place, added keys follow in a fixed order, "rules"
// comes last. Throws RuleParseError for an added rule line (or a profile rule
// line read while looking for the match target) that does not parse, and
// KernelConfigError for a part of the profile of the wrong kind or a profile id
// that cannot become part of a path.
[[nodiscard]] Json mergeConfig(Json profile, const MergeInputs& inputs);

// The profile's configuration as the kernel parses it, with its rule list under
// "rules". Throws CoreKernelError (the kernel's message) or CoreNoReplyError.
[[nodiscard]] QCoro::Task<Json> getProfileConfig(CoreController& core, QString profileId);

// The effective configuration: an empty map without a profile id; otherwise the
// profile, rewritten by its script when it uses one (ScriptError on failure),
// merged on a worker thread.
[[nodiscard]] QCoro::Task<Json> makeRealConfig(CoreController& core, KernelConfigInputs inputs);

// Writes `config` as YAML to `path`, with its folders, through a temporary file
// renamed over the old one: a failed write leaves the old file as it was. The
// error's text, or empty.
[[nodiscard]] QString writeConfigFile(const QString& path, const Json& config);
// The same for text already encoded, with what the system told of a failure.
[[nodiscard]] platform::FileWriteResult writeConfigText(const QString& path, const std::string& text);

// Builds the configuration, writes `config.yaml` (on a worker thread) and asks
// the kernel to load it with the selections and the test URL. Gives the kernel's
// answer: empty for success, else its message. When the kernel refuses or does
// not answer, the previous `config.yaml` is put back, unless the file no longer
// holds what this set-up wrote. Throws the failure of any earlier step; then
// nothing was written. `superseded`, asked before the file is written and
// before the kernel is asked to load it, stops the set-up with
// SetupSupersededError (a file already written is put back first).
[[nodiscard]] QCoro::Task<QString> setupConfig(CoreController& core, KernelConfigInputs inputs,
                                               std::function<bool()> superseded = {});

// Writes `bytes` (or `content` as UTF-8) to `path` on a worker thread, creating
// the file and its folders when missing and replacing any content. Throws
// KernelConfigError with the error's text when that fails.
[[nodiscard]] QCoro::Task<> genValidateFileFormBytes(QString path, QByteArray bytes);
[[nodiscard]] QCoro::Task<> genValidateFile(QString path, QString content);

}  // namespace kernelconfig
