/*
 * Plays the part of a proxy kernel: it answers a client's requests from an in-memory
 * configuration, with simulated delays and figures. handle() is the way in: it applies the
 * configured silences and faults, holds file requests back until initKarvo has brought a home
 * directory, then picks a handler by method name. Handlers answer through reply() and push unasked
 * messages through event() and log(). Delayed work goes through the scheduler; listener ticks and
 * health checks carry a generation number, so a stop or a newer setup turns the old ones into
 * no-ops.
 */
#include "kernel.h"

#include "home_files.h"
#include "yaml_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <unordered_map>

#include <unistd.h>

namespace fs = std::filesystem;

namespace lumvik {
namespace {

constexpr std::string_view kDefaultTestUrl = "http://cp.example.com/generate_204";
constexpr int kDefaultTestTimeoutMs = 5000;
// A failing test gives up after the request's time-out, but waits no longer than this.
constexpr int kFailedTestWaitMs = 2000;
constexpr int kTickMs = 1000;
constexpr int kMinTickMs = 10;
constexpr std::size_t kMaxWaitingRequests = 256;
// However large the scale, a simulated wait stays below an hour.
constexpr double kMaxWaitMs = 3'600'000.0;

// Ordered from most to least talkative: levelRank() uses the position as the rank, so the order
// matters.
constexpr std::array<std::string_view, 5> kLogLevels = {"debug", "info", "warning", "error", "silent"};
constexpr std::array<std::string_view, 4> kGeoTypes = {"MMDB", "GEOIP", "GEOSITE", "ASN"};

int levelRank(std::string_view level) {
  const auto it = std::find(kLogLevels.begin(), kLogLevels.end(), level);
  // An unknown level ranks as 1, the same as "info".
  return it == kLogLevels.end() ? 1 : static_cast<int>(it - kLogLevels.begin());
}

// Data of another kind becomes empty text instead of making get() throw, so the handlers only have
// to deal with an empty path or name.
std::string textArgument(const Json& data) { return data.is_string() ? data.get<std::string>() : std::string(); }

// Simulated subscription figures of a downloaded proxy provider, as the kernel
// reads them from the host's "subscription-userinfo" header.
Json subscriptionInfo(const ProviderEntry& provider) {
  constexpr std::int64_t kMiB = 1 << 20;
  constexpr std::int64_t kTotal = std::int64_t{100} << 30;
  // 2030-01-01T00:00:00Z.
  constexpr std::int64_t kExpire = 1893456000;
  // The figures follow from the number of entries: 3 proxies give 3 MiB (3145728) uploaded and 30
  // MiB (31457280) downloaded, out of a fixed 100 GiB.
  const auto count = static_cast<std::int64_t>(provider.count());
  Json info = Json::object();
  info["Upload"] = count * kMiB;
  info["Download"] = count * 10 * kMiB;
  info["Total"] = kTotal;
  info["Expire"] = kExpire;
  return info;
}

// A value of -1 stands for a failed test, both in replies and in delay events.
Json delayRecord(const std::string& name, const std::string& url, int value) {
  Json delay = Json::object();
  delay["name"] = name;
  delay["url"] = url;
  delay["value"] = value;
  return delay;
}

// Checks the kernel settings of an update and returns the message of the first bad one.
std::string checkSettings(const Json& update) {
  static const std::array<std::string_view, 4> flags = {"allow-lan", "ipv6", "tcp-concurrent", "unified-delay"};
  // The default settings double as the list of known keys: a setting missing from them is refused
  // here.
  const Json defaults = defaultSettings();
  for (const auto& [key, value] : update.items()) {
    if (!defaults.contains(key)) return "unknown setting: " + key;
  }
  // Only an object can be searched for keys. A "tun" of another kind passes by here and is refused
  // at the end of the function.
  if (update.contains("tun") && update.at("tun").is_object()) {
    for (const auto& [key, value] : update.at("tun").items()) {
      if (!defaults.at("tun").contains(key)) return "unknown tun setting: " + key;
    }
    if (update.at("tun").contains("enable") && !update.at("tun").at("enable").is_boolean())
      return "tun.enable must be a boolean";
    if (update.at("tun").contains("auto-route") && !update.at("tun").at("auto-route").is_boolean())
      return "tun.auto-route must be a boolean";
  }
  for (const auto& flag : flags) {
    if (update.contains(flag) && !update.at(flag).is_boolean()) return std::string(flag) + " must be a boolean";
  }
  if (update.contains("mixed-port")) {
    const Json& port = update.at("mixed-port");
    // A number written with a fraction, such as 7890.0, is not an integer here and is refused; 0
    // is accepted.
    if (!port.is_number_integer() || port.get<std::int64_t>() < 0 || port.get<std::int64_t>() > 65535) {
      return "mixed-port must be a port number";
    }
  }
  // An empty list of allowed values means that any text will do; an absent key passes.
  const auto checkText = [&](std::string_view key, std::initializer_list<std::string_view> allowed) -> std::string {
    if (!update.contains(key)) return {};
    const Json& value = update.at(key);
    if (!value.is_string()) return std::string(key) + " must be a string";
    if (allowed.size() != 0 && std::find(allowed.begin(), allowed.end(), value.get<std::string>()) == allowed.end()) {
      return "invalid " + std::string(key) + ": " + value.get<std::string>();
    }
    return {};
  };
  // All five checks run while the list is built; the first message in this order is the one
  // returned.
  for (auto message : {checkText("mode", {"rule", "global", "direct"}),
                       checkText("log-level", {"debug", "info", "warning", "error", "silent"}),
                       checkText("find-process-mode", {"always", "off"}), checkText("external-controller", {}),
                       checkText("secret", {})}) {
    if (!message.empty()) return message;
  }
  if (update.contains("tun") && !update.at("tun").is_object()) return "tun must be an object";
  return {};
}

}  // namespace

// Starts from a configuration built out of an empty document, so requests that read settings or
// proxies have something to work on before setupConfig arrives.
Kernel::Kernel(Outbox& outbox, Scheduler& scheduler, KernelOptions options)
    : outbox_(outbox),
      scheduler_(scheduler),
      options_(std::move(options)),
      config_(buildConfig(Json::object(), std::nullopt)),
      testUrl_(kDefaultTestUrl),
      state_(Json::object()) {}

void Kernel::reply(const Request& request, const Json& data, int code) {
  outbox_.send(resultLine(request.method, data, request.id, code));
}

void Kernel::event(std::string_view type, const Json& data) { outbox_.send(eventLine(type, data)); }

void Kernel::log(std::string_view level, const std::string& payload) {
  const std::string configured = textField(config_.settings, "log-level");
  // With "warning" configured (rank 2), an "info" line (1) is dropped and an "error" line (3) goes
  // out. Nothing is sent before startLog, whatever the level.
  if (!logging_ || configured == "silent" || levelRank(level) < levelRank(configured)) return;
  Json entry = Json::object();
  entry["LogLevel"] = level;
  entry["Payload"] = payload;
  event("log", entry);
}

std::chrono::milliseconds Kernel::scaled(int milliseconds) const {
  // Clamped before rounding, so the conversion to an integer cannot overflow. A scale of 0.5 turns
  // 1000 ms into 500, while a scale of 1000000 would turn 5000 ms into 5000000000 and is cut to
  // 3600000.
  const double value = std::clamp(milliseconds * options_.delayScale, 0.0, kMaxWaitMs);
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(value)));
}

// Lists the methods whose handlers dereference home_ without a check of their own. A new handler
// that does the same has to be added here.
bool Kernel::needsHome(std::string_view method) const {
  return method == "validateConfig" || method == "getConfig" || method == "setupConfig" || method == "deleteFile" ||
         method == "updateGeoData";
}

Kernel::Fault Kernel::faulted(std::string_view method) const {
  if (options_.faultsFile.empty()) return Fault::none;
  // The file is read again for each request, so faults can be switched on and off while the kernel
  // runs. If it cannot be opened, no line is read and no fault applies.
  std::ifstream file(options_.faultsFile);
  for (std::string line; std::getline(file, line);) {
    if (line == method) return Fault::error;
    // The 6 is the length of "=false". Together with the two ends it makes the match exact: for
    // "shutdown" only the 14 characters "shutdown=false" fit.
    if (line.size() == method.size() + 6 && line.starts_with(method) && line.ends_with("=false")) return Fault::falseAnswer;
  }
  return Fault::none;
}

// Reads the same file as faulted(), but takes its lines as "path" or "path=value". A bare path
// refuses whatever value the setting has; a path with a value refuses just that one. A line naming
// a method normally finds no such setting and is passed over.
std::string Kernel::refusedSetting(const Json& settings) const {
  if (options_.faultsFile.empty()) return {};
  std::ifstream file(options_.faultsFile);
  for (std::string line; std::getline(file, line);) {
    const auto equals = line.find('=');
    const std::string path = line.substr(0, equals);
    const std::optional<std::string> refused =
        equals == std::string::npos ? std::nullopt : std::optional(line.substr(equals + 1));
    // A dotted path names a nested setting: "dns.listen".
    const Json* value = &settings;
    std::size_t start = 0;
    // Walks one path part per round. For "dns.listen" the first round takes "dns" up to the dot at
    // 3 and goes on from 4; the second finds no further dot, takes "listen" up to the length 10,
    // and sets start to 11, which ends the loop.
    while (value && start <= path.size()) {
      const std::size_t dot = std::min(path.find('.', start), path.size());
      // A value that is not an object has no children, so a path leading through it ends as not
      // found. A null setting counts as absent too.
      const auto found = value->is_object() ? value->find(path.substr(start, dot - start)) : value->end();
      value = found == value->end() || found->is_null() ? nullptr : &*found;
      start = dot + 1;
    }
    if (!value || path.empty()) continue;
    // Strings are compared without quotes and other values as their JSON text, so the line
    // "mixed-port=7890" matches the number 7890.
    const auto text = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
    bool matches = !refused;
    if (refused && value->is_array()) {
      // A list is refused as soon as one of its items equals the refused value.
      matches = std::any_of(value->begin(), value->end(), [&](const Json& item) { return text(item) == *refused; });
    } else if (refused) {
      matches = text(*value) == *refused;
    }
    if (matches) return "configuration refused: " + path + " " + text(*value) + " cannot be used";
  }
  return {};
}

void Kernel::handle(const Request& request) {
  // Silence comes before everything else: such a request gets no answer, not even a configured
  // fault.
  if (options_.silentMethods.count(request.method)) return;
  // Faults are applied before the wait for the home directory. A faulted initKarvo therefore
  // leaves home_ as it was, and file requests sent before a first successful one go on waiting.
  switch (faulted(request.method)) {
    case Fault::error:
      reply(request, "stand-in fault: " + request.method, kCodeError);
      return;
    case Fault::falseAnswer:
      reply(request, false);
      return;
    case Fault::none:
      break;
  }

  // File work waits for the home directory, which initialisation brings.
  if (!home_ && needsHome(request.method)) {
    // A waiting request gets its answer later, when initKarvo calls handle() again. Past 256
    // waiting requests the answer is given at once.
    if (waitingForHome_.size() < kMaxWaitingRequests) {
      waitingForHome_.push_back(request);
    } else {
      // getConfig returns a document as its data, so its failure must show in the code. The other
      // waiting methods report failure as a message in the data.
      reply(request, "kernel is not initialised", request.method == "getConfig" ? kCodeError : kCodeSuccess);
    }
    return;
  }

  using Handler = std::function<void(Kernel&, const Request&)>;
  // Built once and shared by all kernels, which is why each handler receives the kernel as an
  // argument. The keys are views of string literals, which live as long as the program.
  static const std::unordered_map<std::string_view, Handler> handlers = {
      {"message", [](Kernel& k, const Request& r) { k.reply(r, ""); }},
      {"initKarvo", &Kernel::initKarvo},
      {"getIsInit", [](Kernel& k, const Request& r) { k.reply(r, k.initialised_); }},
      {"forceGc", [](Kernel& k, const Request& r) { k.reply(r, ""); }},
      {"shutdown", &Kernel::shutdown},
      {"validateConfig", &Kernel::validateConfig},
      {"updateConfig", &Kernel::updateConfig},
      {"getConfig", &Kernel::getConfig},
      {"getProxies", [](Kernel& k, const Request& r) { k.reply(r, proxiesSnapshot(k.config_, k.selections_)); }},
      {"changeProxy", &Kernel::changeProxy},
      {"getTraffic",
       [](Kernel& k, const Request& r) {
         if (k.refuseNonFlag(r)) return;
         // The figures travel as a text holding JSON, not as a nested object, so the client has to
         // parse the data a second time. Several other methods answer in the same way.
         k.reply(r, toJsonText(k.traffic_.traffic(r.data.get<bool>())));
       }},
      {"getTotalTraffic",
       [](Kernel& k, const Request& r) {
         if (k.refuseNonFlag(r)) return;
         k.reply(r, toJsonText(k.traffic_.totalTraffic(r.data.get<bool>())));
       }},
      {"resetTraffic",
       [](Kernel& k, const Request& r) {
         k.traffic_.resetTraffic();
         k.reply(r, "");
       }},
      {"asyncTestDelay", &Kernel::asyncTestDelay},
      {"getConnections", [](Kernel& k, const Request& r) { k.reply(r, toJsonText(k.traffic_.connections())); }},
      {"closeConnections",
       [](Kernel& k, const Request& r) {
         k.traffic_.closeAll();
         k.reply(r, true);
       }},
      {"resetConnections",
       [](Kernel& k, const Request& r) {
         k.traffic_.closeAll();
         k.reply(r, true);
       }},
      {"closeConnection",
       [](Kernel& k, const Request& r) { k.reply(r, k.traffic_.closeConnection(textArgument(r.data))); }},
      {"getExternalProviders", &Kernel::getExternalProviders},
      {"getExternalProvider", &Kernel::getExternalProvider},
      {"updateGeoData", &Kernel::updateGeoData},
      {"updateExternalProvider", &Kernel::updateExternalProvider},
      {"sideLoadExternalProvider", &Kernel::sideLoadExternalProvider},
      {"startLog",
       [](Kernel& k, const Request& r) {
         k.logging_ = true;
         k.reply(r, "");
       }},
      {"stopLog",
       [](Kernel& k, const Request& r) {
         k.logging_ = false;
         k.reply(r, "");
       }},
      {"startListener", &Kernel::startListener},
      {"stopListener", &Kernel::stopListener},
      // Country lookups need the geo database, which the stand-in does not read.
      {"getCountryCode", [](Kernel& k, const Request& r) { k.reply(r, ""); }},
      {"getMemory", &Kernel::getMemory},
      {"crash", &Kernel::crash},
      {"setupConfig", &Kernel::setupConfig},
      {"deleteFile", &Kernel::deleteFile},
      {"setState",
       [](Kernel& k, const Request& r) {
         auto state = recordArgument(r.data);
         if (!state) {
           k.reply(r, "invalid state parameters");
           return;
         }
         k.state_ = std::move(*state);
         k.reply(r, "");
       }},
      {"startTun",
       [](Kernel& k, const Request& r) {
         // Only the setting changes here. getAndroidVpnOptions reports it back, and the next
         // successful setupConfig replaces it along with the other settings.
         k.config_.settings["tun"]["enable"] = true;
         k.reply(r, true);
       }},
      {"stopTun",
       [](Kernel& k, const Request& r) {
         k.config_.settings["tun"]["enable"] = false;
         k.reply(r, true);
       }},
      {"getRunTime",
       [](Kernel& k, const Request& r) {
         using namespace std::chrono;
         // The steady clock keeps the run time right when the system time is changed; a stopped
         // listener reports 0.
         const auto running = k.listening_ ? duration_cast<milliseconds>(steady_clock::now() - k.listeningSince_).count() : 0;
         k.reply(r, running);
       }},
      {"updateDns",
       [](Kernel& k, const Request& r) {
         if (!r.data.is_string()) {
           k.reply(r, "updateDns expects a text", kCodeError);
           return;
         }
         k.dns_ = r.data.get<std::string>();
         k.reply(r, "");
       }},
      {"getAndroidVpnOptions", &Kernel::getAndroidVpnOptions},
      {"getCurrentProfileName", [](Kernel& k, const Request& r) { k.reply(r, k.profileName_); }},
  };
  const auto it = handlers.find(request.method);
  // An unknown method ends here without a reply.
  if (it == handlers.end()) return;
  try {
    it->second(*this, request);
  } catch (const std::exception& error) {
    // A fault of the kernel itself: answer it rather than leave the client waiting.
    std::fprintf(stderr, "lumvikCore: %s failed: %s\n", request.method.c_str(), error.what());
    reply(request, std::string("internal error: ") + error.what(), kCodeError);
  }
}

// Returns true after it has already sent the error, so the caller must return without replying
// again. This check has to come before get<bool>(), which throws on other kinds of data.
bool Kernel::refuseNonFlag(const Request& request) {
  if (request.data.is_boolean()) return false;
  reply(request, request.method + " expects a boolean", kCodeError);
  return true;
}

void Kernel::initKarvo(const Request& request) {
  const auto params = recordArgument(request.data);
  if (!params || !params->contains("home-dir") || !params->at("home-dir").is_string()) {
    reply(request, false);
    return;
  }
  // On failure the earlier home directory and the initialised flag stay untouched.
  PathResult home = prepareHome(params->at("home-dir").get<std::string>());
  if (!home.path) {
    std::fprintf(stderr, "lumvikCore: initKarvo: %s\n", home.error.c_str());
    reply(request, false);
    return;
  }
  // Must be set before the waiting requests are handled again, or handle() would put them straight
  // back into the queue.
  home_ = std::move(home.path);
  if (const auto it = params->find("version"); it != params->end() && it->is_number_integer()) {
    version_ = it->get<std::int64_t>();
  }
  initialised_ = true;
  reply(request, true);

  // The queue moves to a local first, so that a call to handle() cannot change the list being
  // walked. The requests then run in their order of arrival, after the client has the answer to
  // initKarvo.
  auto waiting = std::move(waitingForHome_);
  waitingForHome_.clear();
  for (const auto& next : waiting) handle(next);
}

void Kernel::shutdown(const Request& request) {
  // Both numbers move on, so ticks and health checks still held by the scheduler do nothing when
  // they come due. Answers pending from asyncTestDelay are not bound to a number and still go out.
  ++listenerGeneration_;
  ++healthGeneration_;
  listening_ = false;
  logging_ = false;
  traffic_.closeAll();
  traffic_.resetTraffic();
  config_ = buildConfig(Json::object(), std::nullopt);
  selections_.clear();
  profileName_.clear();
  // The home directory is kept, so file requests after a shutdown run at once, although getIsInit
  // answers false.
  initialised_ = false;
  reply(request, true);
}

void Kernel::validateConfig(const Request& request) {
  const PathResult file = resolveForReading(*home_, textArgument(request.data));
  if (!file.path) {
    // A refused path or a faulty configuration is a normal outcome here: the message is the data,
    // and the empty text means valid.
    reply(request, file.error);
    return;
  }
  try {
    (void)buildConfig(loadConfigDocument(*file.path), home_);
    reply(request, "");
  } catch (const ConfigError& error) {
    reply(request, error.what());
  }
}

void Kernel::updateConfig(const Request& request) {
  auto update = recordArgument(request.data);
  if (!update) {
    reply(request, "invalid update parameters");
    return;
  }
  // The mode is read without regard to case, as in a configuration file.
  if (const auto mode = update->find("mode"); mode != update->end() && mode->is_string())
    *mode = modeOf(mode->get<std::string>());
  // All checks come before the first change, so a refused update leaves the settings as they were.
  if (const std::string message = checkSettings(*update); !message.empty()) {
    reply(request, message);
    return;
  }
  if (const std::string message = refusedSetting(*update); !message.empty()) {
    log("error", message);
    reply(request, message);
    return;
  }
  Json& settings = config_.settings;
  for (const auto& [key, value] : update->items()) {
    if (!settings.contains(key)) continue;
    if (key == "tun") {
      // Merged field by field: an update of {"tun":{"enable":true}} leaves "auto-route" and the
      // other tun settings alone. Assigning the whole object would lose them.
      for (const auto& [tunKey, tunValue] : value.items()) settings["tun"][tunKey] = tunValue;
    } else {
      settings[key] = value;
    }
  }
  reply(request, "");
}

void Kernel::getConfig(const Request& request) {
  const PathResult file = resolveForReading(*home_, textArgument(request.data));
  if (!file.path) {
    reply(request, file.error, kCodeError);
    return;
  }
  try {
    const Json document = loadConfigDocument(*file.path);
    // The kernel names the rule list "rule" in this reply.
    Json parsed = Json::object();
    for (const auto& [key, value] : document.items()) {
      // With both names in the file, "rules" wins whatever their order; a "rule" entry of its own
      // is passed on only when "rules" is absent.
      if (key == "rule" && document.contains("rules")) continue;
      parsed[key == "rules" ? std::string("rule") : key] = value;
    }
    reply(request, parsed);
  } catch (const ConfigError& error) {
    reply(request, error.what(), kCodeError);
  }
}

void Kernel::changeProxy(const Request& request) {
  const auto params = recordArgument(request.data);
  if (!params) {
    reply(request, "invalid change parameters");
    return;
  }
  const std::string group = textField(*params, "group-name");
  const std::string proxy = textField(*params, "proxy-name");
  // An empty message means the choice was accepted; just then is it logged.
  const std::string message = choose(config_, selections_, group, proxy);
  if (message.empty()) {
    // An empty proxy name stands for giving the group back to its automatic choice.
    log("info", "[Proxy] " + group + " now uses " + (proxy.empty() ? std::string("its automatic choice") : proxy));
  }
  reply(request, message);
}

void Kernel::asyncTestDelay(const Request& request) {
  const auto params = recordArgument(request.data);
  if (!params) {
    reply(request, toJsonText(delayRecord("", "", -1)));
    return;
  }
  const std::string name = textField(*params, "proxy-name");
  const std::string url = textField(*params, "test-url");
  int timeout = kDefaultTestTimeoutMs;
  if (const auto it = params->find("timeout"); it != params->end() && it->is_number() && it->get<double>() > 0) {
    // Cut to 600000 before the conversion, since a number too large for an int has no defined
    // result when cast.
    timeout = static_cast<int>(std::min(it->get<double>(), 600000.0));
  }
  std::optional<int> delay = url.empty() ? std::nullopt : delayOf(config_, name, selections_);
  // A proxy slower than the time-out counts as failed. With a delay of 120 and a time-out of 100,
  // the answer is -1 after 100 ms; with the default time-out of 5000, a failing test answers after
  // 2000 ms.
  if (delay && *delay > timeout) delay.reset();
  const int wait = delay ? *delay : std::min(timeout, kFailedTestWaitMs);
  const std::string text = toJsonText(delayRecord(name, url, delay.value_or(-1)));
  // The request is captured by copy, because the reference is no longer good when the timer fires.
  // The task also holds this, so the kernel must outlive its pending timers.
  scheduler_.after(scaled(wait), [this, request, text] { reply(request, text); });
}

Json Kernel::providerRecord(const ProviderEntry& provider) const {
  Json record = Json::object();
  record["name"] = provider.name;
  record["type"] = provider.ruleProvider ? "Rule" : "Proxy";
  // The "path" key is left out altogether for a provider that has none.
  if (provider.path) record["path"] = provider.path->string();
  record["count"] = provider.count();
  if (!provider.ruleProvider && provider.vehicle == Vehicle::Http) record["subscription-info"] = subscriptionInfo(provider);
  record["isUpdating"] = false;
  record["vehicle-type"] = vehicleName(provider.vehicle);
  // A provider never loaded carries the zero time, as the kernel writes it.
  record["update-at"] = provider.updatedAt ? isoTime(*provider.updatedAt) : std::string("0001-01-01T00:00:00Z");
  return record;
}

void Kernel::getExternalProviders(const Request& request) {
  Json list = Json::array();
  for (const auto& provider : config_.providers) list.push_back(providerRecord(provider));
  reply(request, toJsonText(list));
}

void Kernel::getExternalProvider(const Request& request) {
  const ProviderEntry* provider = config_.findProvider(textArgument(request.data));
  // An unknown name is answered with empty text rather than an error.
  reply(request, provider ? toJsonText(providerRecord(*provider)) : std::string());
}

void Kernel::updateGeoData(const Request& request) {
  const auto params = recordArgument(request.data);
  if (!params) {
    reply(request, "invalid geo data parameters");
    return;
  }
  const std::string type = textField(*params, "geo-type");
  const std::string name = textField(*params, "geo-name");
  if (std::find(kGeoTypes.begin(), kGeoTypes.end(), type) == kGeoTypes.end()) {
    reply(request, "unsupported geo data type: " + type);
    return;
  }
  // The name is joined to the home directory, so it has to be a plain file name: no separator, and
  // neither "." nor "..".
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    reply(request, "invalid geo data file name: " + name);
    return;
  }
  const PathResult file = resolveForChange(*home_, (*home_ / name).string());
  std::error_code error;
  // With an error code, is_regular_file returns false for a missing file instead of throwing, so
  // both cases share one message.
  if (!file.path || !fs::is_regular_file(*file.path, error)) {
    reply(request, name + " not found in the home directory");
    return;
  }
  // No download here: the file counts as freshly updated.
  fs::last_write_time(*file.path, fs::file_time_type::clock::now(), error);
  if (error) {
    reply(request, "update " + name + ": " + error.message());
    return;
  }
  log("info", "[GEO] " + type + " data " + name + " updated");
  reply(request, "");
}

void Kernel::updateExternalProvider(const Request& request) {
  const std::string name = textArgument(request.data);
  // The pointer leads into config_, so it is good only while the providers are not replaced;
  // nothing in this handler does that.
  ProviderEntry* provider = config_.findProvider(name);
  if (!provider) {
    reply(request, "provider " + name + " not found");
    return;
  }
  if (provider->vehicle == Vehicle::Inline) {
    reply(request, "provider " + name + " is inline and cannot be updated");
    return;
  }
  // No download here: the provider reads its file again. A provider without
  // one fails as a kernel without network would (HTTP) or as a missing file does.
  std::error_code missing;
  if (!provider->path || !fs::exists(*provider->path, missing)) {
    const std::string where = provider->path ? provider->path->string() : std::string("(no path)");
    reply(request, "update provider " + name + ": " +
                       (provider->vehicle == Vehicle::Http ? "cannot download " + provider->url
                                                           : "open " + where + ": no such file or directory"));
    return;
  }
  try {
    const std::string text = readFileText(*provider->path);
    if (provider->ruleProvider) {
      // Assigned only once the text has been parsed. If parsing throws, the provider keeps its
      // earlier contents and its earlier update time.
      provider->ruleCount = countProviderRules(text, provider->format);
    } else {
      provider->proxies = readProviderProxies(parseYaml(text));
    }
  } catch (const ConfigError& error) {
    reply(request, "update provider " + name + ": " + error.what());
    return;
  }
  provider->updatedAt = std::chrono::system_clock::now();
  // Follows the change of contents and precedes the reply, so a client that asks again after the
  // answer meets the renewed index.
  config_.reindex();
  log("info", "[Provider] " + name + " updated");
  reply(request, "");
  event("loaded", name);
}

void Kernel::sideLoadExternalProvider(const Request& request) {
  const auto params = recordArgument(request.data);
  if (!params) {
    reply(request, "invalid side-load parameters");
    return;
  }
  const std::string name = textField(*params, "providerName");
  const std::string content = textField(*params, "data");
  ProviderEntry* provider = config_.findProvider(name);
  if (!provider) {
    reply(request, "provider " + name + " not found");
    return;
  }
  // The content is parsed before it is written, so text that does not parse never replaces the
  // provider's file.
  try {
    if (provider->ruleProvider) {
      provider->ruleCount = countProviderRules(content, provider->format);
    } else {
      provider->proxies = readProviderProxies(parseYaml(content));
    }
  } catch (const ConfigError& error) {
    reply(request, "side-load provider " + name + ": " + error.what());
    return;
  }
  // A provider without a path keeps the new content in memory only.
  if (provider->path) {
    if (const std::string message = writeFileAtomically(*provider->path, content); !message.empty()) {
      reply(request, message);
      return;
    }
  }
  provider->updatedAt = std::chrono::system_clock::now();
  config_.reindex();
  log("info", "[Provider] " + name + " loaded from side-loaded content");
  reply(request, "");
  event("loaded", name);
}

void Kernel::startListener(const Request& request) {
  // A second start while listening only answers true. Starting again would reset the run time and
  // set off a second chain of ticks.
  if (!listening_) {
    listening_ = true;
    listeningSince_ = std::chrono::steady_clock::now();
    const std::uint64_t generation = ++listenerGeneration_;
    log("info", "Mixed(http+socks) proxy listening at: 127.0.0.1:" + config_.settings.value("mixed-port", Json(0)).dump());
    scheduleTick(generation);
  }
  reply(request, true);
}

void Kernel::stopListener(const Request& request) {
  if (listening_) {
    listening_ = false;
    ++listenerGeneration_;
    traffic_.closeAll();
    traffic_.clearCurrent();
    log("info", "Mixed(http+socks) proxy stopped");
  }
  reply(request, true);
}

// Each tick arms the next one, so a single timer is pending per running listener. The lower bound
// of 10 ms matters for small scales: with 0.001 the interval would be 1 ms, and with 0 the ticks
// would follow each other without a pause.
void Kernel::scheduleTick(std::uint64_t generation) {
  const auto interval = std::max(scaled(kTickMs), std::chrono::milliseconds(kMinTickMs));
  scheduler_.after(interval, [this, generation] {
    // The flag alone is not enough. If the listener starts as number 1, a stop makes it 2 and a
    // quick restart 3; the old tick then finds listening_ true again, but its 1 differs from 3 and
    // it ends.
    if (!listening_ || generation != listenerGeneration_) return;
    auto tick = traffic_.tick(config_, selections_, std::chrono::system_clock::now());
    // These lines pass the level filter of log(), while the request events below go out even when
    // logging is off.
    for (const auto& line : tick.logs) log(line.level, line.payload);
    for (const auto& info : tick.opened) event("request", info);
    scheduleTick(generation);
  });
}

void Kernel::setupConfig(const Request& request) {
  const auto params = recordArgument(request.data);
  if (!params) {
    reply(request, "invalid setup parameters");
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  const fs::path file = *home_ / "config.yaml";
  // Built aside and moved in only when complete, so a faulty file leaves the running configuration
  // in place.
  KernelConfig next;
  try {
    const Json document = loadConfigDocument(file);
    // Thrown so that a refused setting takes the same way out as a faulty file: logged, answered,
    // nothing changed.
    if (const std::string message = refusedSetting(document); !message.empty()) throw ConfigError(message);
    next = buildConfig(document, home_);
  } catch (const ConfigError& error) {
    log("error", error.what());
    reply(request, error.what());
    return;
  }
  // Still filtered by the log level of the earlier configuration; the lines after the next
  // statement follow the new one.
  log("info", "Start initial configuration in progress");
  config_ = std::move(next);
  // The choices are made anew from "selected-map"; those of the earlier configuration are not
  // carried over, and without the map the selection starts from an empty object.
  selections_ = selectionsFrom(config_, params->contains("selected-map") ? params->at("selected-map") : Json::object());
  // Without a "test-url" the one from an earlier setup, or else the default, stays in use.
  // startHealthChecks() reads it, so it has to be set before that call.
  if (const auto url = textField(*params, "test-url"); !url.empty()) testUrl_ = url;
  profileName_ = file.stem().string();
  for (const auto& warning : config_.warnings) log("warning", warning);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log("info", "Initial configuration complete, total time: " + std::to_string(took.count()) + "ms");
  reply(request, "");

  // The client gets the answer first and then one "loaded" event per provider.
  for (const auto& provider : config_.providers) event("loaded", provider.name);
  startHealthChecks();
}

// Url-test and fallback groups test their members after a configuration is loaded; every
// result is pushed as a delay event.
void Kernel::startHealthChecks() {
  // A new number for each setup: results still pending from the earlier configuration are dropped
  // when they come due.
  const std::uint64_t generation = ++healthGeneration_;
  std::set<std::pair<std::string, std::string>> tested;
  for (const auto& group : config_.groups) {
    if (group.kind != GroupKind::URLTest && group.kind != GroupKind::Fallback) continue;
    const std::string url = group.testUrl.value_or(testUrl_);
    for (const auto& member : group.members) {
      // Members that are groups themselves are skipped. A proxy listed in two groups with the same
      // URL is tested once; with two different URLs it is tested for each.
      if (config_.findGroup(member) || !tested.emplace(member, url).second) continue;
      const auto delay = simulatedDelay(member);
      // A member without a delay waits min(5000, 2000) = 2000 ms before scaling and then reports
      // -1.
      const int wait = delay.value_or(std::min(kDefaultTestTimeoutMs, kFailedTestWaitMs));
      const Json record = delayRecord(member, url, delay.value_or(-1));
      // The outcome is already settled here; the timer only holds the event back for as long as
      // the test would have taken.
      scheduler_.after(scaled(wait), [this, generation, record] {
        if (generation == healthGeneration_) event("delay", record);
      });
    }
  }
}

void Kernel::deleteFile(const Request& request) {
  const std::string message = deleteInsideHome(*home_, textArgument(request.data));
  // The empty text means deleted, which also covers a path that did not exist.
  reply(request, message);
}

void Kernel::getMemory(const Request& request) {
  long pages = 0;
  long resident = 0;
  // On Linux, the first two fields of statm are the total and the resident size in pages. With
  // pages of 4096 bytes, 5000 resident pages give "20480000". If the file cannot be opened, the
  // answer is "0".
  if (std::ifstream statm("/proc/self/statm"); statm) statm >> pages >> resident;
  reply(request, std::to_string(resident * ::sysconf(_SC_PAGESIZE)));
}

void Kernel::getAndroidVpnOptions(const Request& request) {
  Json options = Json::object();
  // Port, "enable" and "ipv6" reflect the current settings; the remaining options are fixed
  // values.
  options["enable"] = flagField(config_.settings["tun"], "enable");
  options["port"] = config_.settings.value("mixed-port", Json(0));
  options["accessControl"] = nullptr;
  options["allowBypass"] = true;
  options["systemProxy"] = true;
  options["bypassDomain"] = Json::array();
  options["ipv4Address"] = "172.19.0.1/30";
  options["ipv6Address"] = flagField(config_.settings, "ipv6") ? "fdfe:dcba:9876::1/126" : "";
  options["dnsServerAddress"] = "172.19.0.2";
  reply(request, toJsonText(options));
}

void Kernel::crash(const Request& request) {
  // The reply and the event are handed to the outbox first, because the crash callback may not
  // return. With no callback set, the kernel simply carries on.
  reply(request, "");
  event("crash", "kernel crashed on request");
  if (options_.crash) options_.crash();
}

}  // namespace lumvik
