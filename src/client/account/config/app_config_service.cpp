/*
 * Tries the storage addresses one after another until one yields a usable configuration, then
 * probes that configuration's domains all at once. A downloaded body passes through trimming,
 * `_parseConfig`, `AppConfig::fromJson` and `_sanitized` before it lands in the process-wide
 * state, and an exception on that path moves on to the next address. The getters read the state
 * afresh on each call and answer none, false or empty text while nothing is stored. The state has
 * no lock, so calls and coroutine continuations belong on one thread.
 */
#include "account/config/app_config_service.h"

#include <QUrlQuery>
#include <memory>

#include "account/accel_log.h"
#include "account/api/http_call.h"
#include "account/config/accel_settings.h"
#include "account/security/base64.h"
#include "account/security/ecc_cipher.h"
#include "common/completer.h"
#include "common/detached.h"
#include "base/url_safety.h"

namespace {

// The probed address is held apart from the configuration: storing a new configuration does not
// touch it, only a settled probe run or the test reset does.
struct State {
  std::optional<AppConfig> config;
  std::optional<QString> validatedBaseUrl;
  AppConfigService::Limits limits;
};

State& state() {
  static State instance;
  return instance;
}

const QString kAppConfigServiceTag = QStringLiteral("[AppConfigService] ");

// Loops because an address may end in several slashes: "host//" becomes "host". Empty text ends
// the loop at once.
QString withoutTrailingSlash(QString url) {
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// The downloaded text trimmed; a UTF-8 byte-order mark at its start counts as a blank.
QByteArray trimmedText(QByteArray text) {
  static constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
  // One pass is not enough, since `trimmed()` does not count the mark as a blank and removing it
  // can expose more blanks. For blank, mark, newline, `{` the first pass drops the blank and the
  // mark, the second the newline.
  for (;;) {
    text = text.trimmed();
    if (!text.startsWith(kByteOrderMark)) return text;
    text.remove(0, kByteOrderMark.size());
  }
}

// A list or a bare number is valid JSON too, but is refused here because the callers look up
// members.
Json parseObject(const QByteArray& text) {
  auto json = jsonio::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!json.is_object()) throw JsonReadError("the configuration is not a JSON object");
  return json;
}

// A number out of range gives none and is not clamped: with 0 to 100, " 30 " gives 30 while "101",
// "12.5" and "30ms" give none. Parsing as 64 bits lets the range check run before the value is
// narrowed to int.
std::optional<int> boundedInt(const QString& text, int min, int max) {
  const auto trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const auto value = trimmed.toLongLong(&ok, 10);
  if (!ok || value < min || value > max) return std::nullopt;
  return static_cast<int>(value);
}

// The parameters are taken by value so that the coroutine frame owns them while the request is
// under way. Only status 200 counts as valid; a 204 is logged as a failure like a 404 or no reply.
QCoro::Task<bool> validateDomain(QString domain, int position, int count, accel_http::Limits limits) {
  const auto probe = domain + (domain.endsWith(QLatin1Char('/')) ? QStringLiteral("guest/comm/config")
                                                                  : QStringLiteral("/guest/comm/config"));
  // The "]" closes the bracket that both log messages open. The domain is filled in last, so a
  // "%2" inside it is not taken for a placeholder.
  const auto where = QStringLiteral("%1/%2]: %3").arg(position).arg(count).arg(safeUrlForLog(domain));
  auto call = accel_http::send(QNetworkRequest(QUrl(probe)), "GET", {}, limits);
  const auto outcome = co_await std::move(call);
  if (outcome.status == 200) {
    accelLog(kAppConfigServiceTag + QStringLiteral("Domain验证成功 [") + where);
    co_return true;
  }
  const auto error = outcome.replied() ? QStringLiteral("HTTP %1").arg(outcome.status) : outcome.errorText;
  accelLog(kAppConfigServiceTag + QStringLiteral("Domain验证失败 [") + where + QStringLiteral(" - ") + error);
  co_return false;
}

}  // namespace

// Hands out a reference into the shared state: a later fetch changes what it shows, so copy
// whatever must survive a suspension.
const std::optional<AppConfig>& AppConfigService::config() { return state().config; }
const std::optional<QString>& AppConfigService::validatedBaseUrl() { return state().validatedBaseUrl; }

void AppConfigService::setLimits(Limits limits) { state().limits = limits; }
// Skips `_sanitized` and keeps the probed address, which `apiBaseUrl` goes on preferring until
// `resetForTesting`.
void AppConfigService::setConfigForTesting(std::optional<AppConfig> config) { state().config = std::move(config); }
// Limits set through `setLimits` survive this reset.
void AppConfigService::resetForTesting() {
  state().config.reset();
  state().validatedBaseUrl.reset();
}

// The first configured domain bridges the time between storing the first configuration and the end
// of its probes. During a later fetch the address probed earlier stays in use until the new probes
// settle.
QString AppConfigService::apiBaseUrl() {
  if (state().validatedBaseUrl) return withoutTrailingSlash(*state().validatedBaseUrl);
  if (state().config && !state().config->domain.empty()) return withoutTrailingSlash(state().config->domain.front());
  return {};
}

Json AppConfigService::_parseConfig(const QString& text) { return _parseConfig(text.toUtf8()); }

// `{` is outside the Base64 alphabet, so plain JSON cannot be mistaken for encoded text. The text
// has to arrive trimmed, as a leading blank would hide the brace. An `encrypted` member is opened
// only on the Base64 route, not in plain JSON.
Json AppConfigService::_parseConfig(const QByteArray& text) {
  // 1. Plain JSON, used as it stands.
  if (text.startsWith('{')) return parseObject(text);

  // 2./3. Base64 of UTF-8 JSON; anything else is the enciphered form of the
  // downloaded text as a whole.
  const auto decoded = decodeBase64Strict(text);
  // Deciphered bytes are expected when the decoded ones cannot be JSON. The UTF-8 test catches
  // cipher bytes that happen to begin with `{`. Testing `decoded` first keeps the later conditions
  // from reading an empty optional.
  if (!decoded || !decoded->startsWith('{') || !QByteArrayView(*decoded).isValidUtf8()) {
    if (!decoded) throw CipherError("the configuration is not valid Base64");
    // The JSON reader refuses text that is not UTF-8.
    return parseObject(EccCipher::decryptBytes(*decoded, false));
  }

  // 4. Base64 JSON, maybe with the real configuration in `encrypted`.
  auto outer = parseObject(*decoded);
  const auto encrypted = outer.find("encrypted");
  if (encrypted == outer.end()) return outer;
  // An exception in this block does not fail the address: the catch returns the outer object,
  // whose own members then serve as the configuration.
  try {
    if (!encrypted->is_string()) throw JsonReadError("the member \"encrypted\" is not a text");
    return parseObject(EccCipher::decrypt(QString::fromStdString(encrypted->get<std::string>())).toUtf8());
  } catch (const std::exception& error) {
    accelLog(kAppConfigServiceTag + QStringLiteral("encrypted 字段解密失败: ") + QString::fromUtf8(error.what()));
    return outer;
  }
}

// The order of the remaining domains is kept, so of three with the first refused, the second
// becomes the fallback of `apiBaseUrl`. Losing every domain is no error; the configuration is
// still stored and the probe run ends at once.
AppConfig AppConfigService::_sanitized(AppConfig config) {
  std::vector<QString> domains;
  for (const auto& domain : config.domain) {
    if (accelSettings().isAllowedRemoteUrl(QUrl(domain)))
      domains.push_back(domain);
    else
      accelLog(kAppConfigServiceTag + QStringLiteral("Domain 不是 https 地址，已忽略: ") + safeUrlForLog(domain));
  }
  config.domain = std::move(domains);
  // An absent download address is normal, so it is passed over and not logged as refused.
  if (!config.download.isEmpty() && !accelSettings().isAllowedRemoteUrl(QUrl(config.download))) {
    accelLog(kAppConfigServiceTag + QStringLiteral("download 不是 https 地址，已忽略: ") + safeUrlForLog(config.download));
    config.download.clear();
  }
  return config;
}

QCoro::Task<std::optional<AppConfig>> AppConfigService::fetchConfig() {
  // Copied before the first suspension, so the loop walks a fixed list while downloads run.
  const auto urls = accelSettings().storageUrls;
  const auto count = static_cast<int>(urls.size());
  const accel_http::Limits limits{state().limits.downloadInactivity, state().limits.downloadTotal};
  for (int i = 0; i < count; ++i) {
    const auto failed = [&](const QString& error) {
      accelLog(kAppConfigServiceTag + QStringLiteral("OSS地址 %1/%2 获取失败: ").arg(i + 1).arg(count) + error);
    };
    const QUrl url(urls[static_cast<std::size_t>(i)]);
    if (!accelSettings().isAllowedRemoteUrl(url)) {
      failed(QStringLiteral("only https addresses are allowed"));
      continue;
    }
    QNetworkRequest get(url);
    get.setRawHeader("Accept", "text/plain, */*");
    auto call = accel_http::send(get, "GET", {}, limits);
    const auto outcome = co_await std::move(call);
    if (!outcome.replied()) {
      failed(outcome.errorText);
      continue;
    }
    if (outcome.status != 200) {
      // Another 2xx status, such as 204, moves on to the next address without a log line; a 404 is
      // logged.
      if (outcome.status < 200 || outcome.status > 299) failed(QStringLiteral("HTTP %1").arg(outcome.status));
      continue;
    }
    try {
      auto config = _sanitized(AppConfig::fromJson(_parseConfig(trimmedText(outcome.body))));
      // Stored only once reading and sanitising have succeeded, so an unusable body leaves the
      // earlier configuration in place. It must precede the probe, because `_findValidDomain`
      // takes its domains from the shared state.
      state().config = config;
      auto probe = _findValidDomain();
      // The probe's answer is not looked at: the configuration is returned even if no domain
      // replied. The wait does mean that the base address is settled when the caller continues.
      co_await std::move(probe);
      co_return config;
    } catch (const std::exception& error) {
      failed(QString::fromUtf8(error.what()));
    }
  }
  accelLog(kAppConfigServiceTag + QStringLiteral("所有OSS地址都获取失败"));
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppConfigService::_findValidDomain() {
  if (!state().config || state().config->domain.empty()) co_return std::nullopt;
  // A copy keeps the list and its count fixed for this run, even if another fetch replaces the
  // configuration meanwhile.
  const auto domains = state().config->domain;
  const auto count = static_cast<int>(domains.size());
  accelLog(kAppConfigServiceTag + QStringLiteral("开始并发验证 %1 个 Domain...").arg(count));

  // Shared by all probes of one run and held by shared_ptr, since slower probes still use it after
  // the winner has let `_findValidDomain` return.
  struct Race {
    int failures = 0;
    Completer<QString> winner;
  };
  auto race = std::make_shared<Race>();
  const accel_http::Limits limits{state().limits.probeInactivity, state().limits.probeTotal};
  for (int i = 0; i < count; ++i) {
    const auto domain = domains[static_cast<std::size_t>(i)];
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine frame, whereas captures would live in the closure, a temporary that is gone
    // once this statement ends.
    runDetached([](QString domain, int position, int count, accel_http::Limits limits, std::shared_ptr<Race> race,
                   QString first) -> QCoro::Task<> {
      auto probe = validateDomain(domain, position, count, limits);
      const bool ok = co_await std::move(probe);
      if (ok) {
        // The address is written only when this probe completes the race. If the second domain
        // answers first and the first one later, the second stays.
        if (race->winner.complete(domain)) state().validatedBaseUrl = withoutTrailingSlash(domain);
        co_return;
      }
      // Only a run without any success gets here: with three domains, one success and two
      // failures, the count stops at 2. The last failure then settles on the first domain, so the
      // waiting caller is released either way.
      if (++race->failures == count && !race->winner.isCompleted()) {
        state().validatedBaseUrl = withoutTrailingSlash(first);
        accelLog(kAppConfigServiceTag + QStringLiteral("所有Domain验证失败，使用默认: ") + safeUrlForLog(first));
        race->winner.complete(first);
      }
    }(domain, i + 1, count, limits, race, domains.front()), QStringLiteral("A domain probe"));
  }
  auto settled = race->winner.future();
  co_return co_await std::move(settled);
}

// Parts compare as numbers, so "v1.10.0" is newer than "1.9.3" (10 > 9), which a text comparison
// would get wrong. Short versions are padded with zeros, making "1.2" equal to "1.2.0", and a
// fourth part is ignored.
int AppConfigService::_compareVersions(const QString& a, const QString& b) {
  const auto parts = [](QString text) {
    if (text.startsWith(QLatin1Char('v'))) text.remove(0, 1);
    std::vector<long long> numbers;
    for (const auto& part : text.split(QLatin1Char('.'))) {
      bool ok = false;
      const auto value = part.toLongLong(&ok, 10);
      // A part that is not a plain number counts as 0, so "1.2.3-beta" reads as 1.2.0 and empty
      // text as 0.0.0.
      numbers.push_back(ok ? value : 0);
    }
    while (numbers.size() < 3) numbers.push_back(0);
    return numbers;
  };
  const auto left = parts(a);
  const auto right = parts(b);
  for (std::size_t i = 0; i < 3; ++i) {
    if (left[i] > right[i]) return 1;
    if (left[i] < right[i]) return -1;
  }
  return 0;
}

std::optional<UpdateCheckResult> AppConfigService::checkForUpdate(const QString& runningVersion) {
  if (!state().config) return std::nullopt;
  const auto& config = *state().config;
  const bool newer = _compareVersions(config.version.windows, runningVersion) > 0;
  // An empty minimum never forces. With 1.2.0 running, 1.2.0 on offer and a minimum of 1.3.0,
  // `newer` is false but `force` is true, and the result reports an update.
  const bool force =
      !config.minSupportedVersion.isEmpty() && _compareVersions(config.minSupportedVersion, runningVersion) > 0;
  UpdateCheckResult result;
  result.hasUpdate = newer || force;
  result.forced = force;
  result.version = config.version.windows;
  result.notes = config.notes;
  result.downloadUrl = config.download;
  return result;
}

std::optional<int> AppConfigService::latencyReductionPct() {
  if (!state().config) return std::nullopt;
  return boundedInt(state().config->latencyReductionPct, 0, 100);
}

// The upper limit is what an int can hold, so "3000000000" gives none and does not wrap.
std::optional<int> AppConfigService::minLatencyThresholdMs() {
  if (!state().config) return std::nullopt;
  return boundedInt(state().config->minLatencyThresholdMs, 0, std::numeric_limits<int>::max());
}

// Tests presence only: for a type that `customerServiceUrl` does not know this is true while the
// address is none.
bool AppConfigService::hasCustomerService() {
  return state().config && !state().config->customerServiceType.isEmpty() &&
         !state().config->customerServiceToken.isEmpty();
}

std::optional<QString> AppConfigService::customerServiceUrl() {
  if (!state().config) return std::nullopt;
  const auto type = state().config->customerServiceType.toLower();
  const auto& token = state().config->customerServiceToken;
  if (type.isEmpty() || token.isEmpty()) return std::nullopt;
  QString host;
  QString path;
  QString key;
  if (type == QLatin1String("chatwoot")) {
    host = accelSettings().chatwootHost;
    path = QStringLiteral("/widget");
    key = QStringLiteral("website_token");
  } else if (type == QLatin1String("crisp")) {
    host = accelSettings().crispHost;
    path = QStringLiteral("/chat/embed/");
    key = QStringLiteral("website_id");
  } else {
    return std::nullopt;
  }
  QUrl url(withoutTrailingSlash(host) + path);
  // An unset host would leave a bare path such as "/widget", so it is refused along with anything
  // that is not an http address.
  if (host.isEmpty() || !isHttpUrl(url)) return std::nullopt;
  QUrlQuery query;
  // Encoding the token first keeps its special characters inside the value: "a&b" becomes "a%26b"
  // and does not start a second query item.
  query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(token)));
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded);
}
