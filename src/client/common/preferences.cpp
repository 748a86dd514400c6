#include "common/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "common/app_path.h"
#include "common/preferences_json.h"
#include "common/print.h"
#include "common/utils.h"
#include "platform/atomic_file.h"

namespace {

using storejson::dumpCompact;

// The store's outer object, read by the fast reader when it can.
Json parseStore(std::string_view text) {
  if (auto store = storejson::parseStringObject(text)) return std::move(*store);
  return jsonio::parse(text);
}

// Room for the compact text of a store: its texts with some escapes.
std::size_t storeRoom(const Json& store) {
  std::size_t room = 64;
  for (const auto& [key, value] : store.items())
    room += key.size() + 8 + (value.is_string() ? value.get_ref<const std::string&>().size() * 5 / 4 : 64);
  return room;
}

// The rest of an open file, read without the copies of QIODevice::readAll.
std::optional<std::string> readRest(QFile& file) {
  std::string bytes(static_cast<std::size_t>(std::max<qint64>(file.size() - file.pos(), 0)), '\0');
  const qint64 read = file.read(bytes.data(), static_cast<qint64>(bytes.size()));
  if (read < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(read));
  // A file that grew meanwhile.
  const QByteArray more = file.readAll();
  bytes.append(more.constData(), static_cast<std::size_t>(more.size()));
  return bytes;
}

Json* davPassword(Json& document) {
  if (!document.is_object()) return nullptr;
  const auto dav = document.find("dav");
  if (dav == document.end() || !dav->is_object()) return nullptr;
  const auto password = dav->find("password");
  if (password == dav->end() || !password->is_string()) return nullptr;
  return &*password;
}

}  // namespace

Preferences::Preferences(QString filePath)
    : filePath_(std::move(filePath)), protection_(QFileInfo(filePath_).absolutePath()) {
  QFile file(filePath_);
  if (!file.exists()) {
    open_ = true;
    return;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    log(QStringLiteral("cannot open the preference store: %1").arg(file.errorString()));
    return;
  }
  auto bytes = readRest(file);
  if (!bytes) {
    log(QStringLiteral("cannot read the preference store: %1").arg(file.errorString()));
    return;
  }
  try {
    Json store = parseStore(*bytes);
    if (!store.is_object()) throw JsonReadError("not a JSON object");
    store_ = std::move(store);
    onDisk_ = std::move(bytes);
    open_ = true;
  } catch (const std::exception& e) {
    log(QStringLiteral("the preference store is corrupt: %1").arg(QString::fromUtf8(e.what())));
  }
}

std::optional<Json> Preferences::writtenElsewhere() const {
  QFile file(filePath_);
  std::optional<std::string> now;
  if (file.open(QIODevice::ReadOnly)) now = readRest(file);
  if (now == onDisk_) return std::nullopt;
  if (!now) return Json::object();
  try {
    Json store = parseStore(*now);
    if (store.is_object()) return store;
  } catch (const std::exception&) {
  }
  // Nothing of an unreadable file can be kept: it counts as this store's own.
  return std::nullopt;
}

void Preferences::log(const QString& text) const {
  commonPrint().log(QStringLiteral("[Preferences] ") + text, LogLevel::warning);
}

std::optional<std::string_view> Preferences::storedText(const char* key, std::string& scratch) const {
  if (!open_) return std::nullopt;
  const auto it = store_.find(key);
  if (it == store_.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get_ref<const std::string&>();
  scratch = dumpCompact(*it);
  return scratch;
}

std::optional<QString> Preferences::backupHolding(const QString& name, std::string_view text) const {
  const QDir dir(QFileInfo(filePath_).absolutePath());
  const QStringList pattern{name + QLatin1String(kBackupInfix) + QStringLiteral("*.json")};
  for (const auto& info : dir.entryInfoList(pattern, QDir::Files | QDir::Hidden, QDir::Name)) {
    if (info.size() != static_cast<qint64>(text.size())) continue;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    if (std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())) == text)
      return info.absoluteFilePath();
  }
  return std::nullopt;
}

bool Preferences::backUp(const char* key, std::string_view text) {
  if (backups_.contains(key)) return true;
  // A start that meets the same unreadable text again keeps the backup it made then.
  if (const auto kept = backupHolding(QString::fromLatin1(key), text)) {
    log(QStringLiteral("the stored \"%1\" could not be read; its text is kept in %2").arg(QString::fromLatin1(key), *kept));
    backups_.emplace(key, *kept);
    return true;
  }
  const QString path = backupPath(QString::fromLatin1(key));
  if (const auto written = platform::writeFileAtomically(path, text); !written) {
    lastWrite_ = written;
    log(QStringLiteral("cannot write a backup of the unreadable \"%1\": %2").arg(QString::fromLatin1(key), written.error));
    return false;
  }
  log(QStringLiteral("the stored \"%1\" could not be read; it was kept in %2").arg(QString::fromLatin1(key), path));
  backups_.emplace(key, path);
  return true;
}

bool Preferences::configReplaceable() {
  if (!configPinned_) return true;
  // The backup that failed when the settings were read is tried again.
  std::string scratch;
  const auto text = storedText(kConfigKey, scratch);
  configPinned_ = text && !backUp(kConfigKey, *text);
  return !configPinned_;
}

std::optional<Config> Preferences::getConfig() {
  std::string scratch;
  const auto text = storedText(kConfigKey, scratch);
  if (!text) return std::nullopt;
  try {
    Json document = jsonio::parse(*text);
    if (!document.is_object()) throw JsonReadError("the settings are not a JSON object");
    if (Json* password = davPassword(document); password && password->is_string()) {
      const QString stored = QString::fromStdString(password->get<std::string>());
      // A text without the protected form is a clear password of an earlier
      // version; it is protected at the next save.
      if (DataProtection::isProtectedText(stored)) {
        const auto clear = protection_.unprotectText(stored);
        // The stored text is kept for the next save, which must not erase it.
        passwordUnreadable_ = !clear;
        if (!clear) log(QStringLiteral("the stored WebDAV password cannot be unprotected; it must be entered again"));
        *password = clear.value_or(QString()).toStdString();
      }
    }
    return Config::compatibleFromJson(document);
  } catch (const std::exception& e) {
    // Keep the text before anyone can overwrite it with other settings; until a
    // backup exists, "config" is not written.
    configPinned_ = !backUp(kConfigKey, *text);
    throw JsonReadError(std::string("stored settings cannot be read: ") + e.what());
  }
}

bool Preferences::saveConfig(const Config& config) {
  if (!open_) return false;
  // Settings this process has not changed are never written back over settings
  // that another writer stored meanwhile.
  if (synced_ && synced_->config == config) {
    if (synced_->stored) return true;
    const auto other = writtenElsewhere();
    if (other && other->contains(kConfigKey)) return true;
  }
  if (!configReplaceable()) {
    log(QStringLiteral("settings not saved: the unreadable stored settings have no backup"));
    return false;
  }
  bool passwordReplaced = false;
  Json document = config.toJson();
  if (Json* password = davPassword(document)) {
    const auto& clear = password->get_ref<const std::string&>();
    if (clear.empty()) {
      // An empty password in memory stands for one this run could not read.
      if (passwordUnreadable_) {
        if (const auto kept = storedProtectedPassword()) *password = *kept;
      }
    } else if (const auto protectedText = protection_.protectText(QString::fromStdString(clear))) {
      *password = protectedText->toStdString();
      passwordReplaced = true;
    } else {
      // Never stored in the clear, and no reason to lose every other setting:
      // the stored protected password stays as it is, and the new one stays in memory.
      log(QStringLiteral("the WebDAV password cannot be protected; the stored one is kept"));
      *password = storedProtectedPassword().value_or(std::string());
    }
  }
  // The new text takes about as much room as the stored one.
  std::string scratch;
  const auto stored = storedText(kConfigKey, scratch);
  std::string text = dumpCompact(document, stored ? stored->size() + stored->size() / 8 + 256 : 0);
  if (!commit([&text](Json& store) { store[kConfigKey] = std::move(text); })) return false;
  if (passwordReplaced) passwordUnreadable_ = false;
  synced_ = Synced{config, true};
  return true;
}

std::optional<std::string> Preferences::storedProtectedPassword() const {
  std::string scratch;
  const auto text = storedText(kConfigKey, scratch);
  if (!text) return std::nullopt;
  try {
    Json document = jsonio::parse(*text);
    const Json* password = davPassword(document);
    if (!password) return std::nullopt;
    auto value = password->get<std::string>();
    if (!DataProtection::isProtectedText(QString::fromStdString(value))) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<KarvoConfig> Preferences::getKarvoConfig() {
  std::string scratch;
  const auto text = storedText(kKarvoConfigKey, scratch);
  if (!text) return std::nullopt;
  try {
    return KarvoConfig::fromJson(jsonio::parse(*text));
  } catch (const std::exception& e) {
    backUp(kKarvoConfigKey, *text);
    throw JsonReadError(std::string("stored kernel settings cannot be read: ") + e.what());
  }
}

void Preferences::clearKarvoConfig() { remove(QString::fromLatin1(kKarvoConfigKey)); }

bool Preferences::clearPreferences() {
  if (!open_) return true;
  if (!commit([](Json& store) { store = Json::object(); })) return false;
  configPinned_ = false;
  synced_.reset();
  return true;
}

Preferences::ConfigLoad Preferences::loadConfig() {
  ConfigLoad load;
  load.config = Config::freshInstall();
  if (!open_) {
    load.source = ConfigLoad::Source::unavailable;
    return load;
  }
  QStringList errors;
  try {
    if (auto stored = getConfig()) {
      load.config = std::move(*stored);
      load.source = ConfigLoad::Source::stored;
    }
  } catch (const JsonReadError& e) {
    load.source = ConfigLoad::Source::recovered;
    errors.append(QString::fromUtf8(e.what()));
  }

  try {
    if (auto karvo = getKarvoConfig()) {
      load.config.patchKarvoConfig = std::move(*karvo);
      // Legacy kernel settings predate the one-time IPv6 switch-on. Stored
      // settings went through it when read; new settings are already marked as
      // migrated, so the legacy patch takes it here.
      if (load.source != ConfigLoad::Source::stored) {
        load.config.patchKarvoConfig.ipv6 = true;
        load.config.patchKarvoConfig.dns.ipv6 = true;
      }
      // The legacy key goes only once the settings that carry it are stored.
      if (saveConfig(load.config)) {
        clearKarvoConfig();
        load.karvoConfigMigrated = true;
      }
    }
  } catch (const JsonReadError& e) {
    errors.append(QString::fromUtf8(e.what()));
    // Once it is kept in a backup file the key can go; it would fail every start.
    if (backups_.contains(kKarvoConfigKey)) clearKarvoConfig();
  }
  for (const auto& [key, path] : backups_) load.backupPaths.push_back(path);
  load.error = errors.join(QLatin1Char('\n'));
  if (!synced_) synced_ = Synced{load.config, load.source == ConfigLoad::Source::stored};
  return load;
}

std::optional<QString> Preferences::getString(const QString& key) const {
  if (!open_) return std::nullopt;
  const auto it = store_.find(key.toStdString());
  if (it == store_.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

bool Preferences::setString(const QString& key, const QString& value) {
  if (!open_) return false;
  const bool config = key == QLatin1String(kConfigKey);
  if (config && !configReplaceable()) return false;
  if (!commit([name = key.toStdString(), text = value.toStdString()](Json& store) { store[name] = text; })) return false;
  if (config) synced_.reset();
  return true;
}

bool Preferences::remove(const QString& key) {
  if (!open_) return false;
  const bool config = key == QLatin1String(kConfigKey);
  if (!store_.contains(key.toStdString()) && !writtenElsewhere()) return true;
  if (config && !configReplaceable()) return false;
  if (!commit([name = key.toStdString()](Json& store) { store.erase(name); })) return false;
  if (config) synced_.reset();
  return true;
}

bool Preferences::commit(const std::function<void(Json&)>& change) {
  // Another writer's keys are kept: the change goes over what the file holds now.
  // The store's own values are changed in place, not copied: a failed write
  // reads them back from the text they were last stored as.
  auto other = writtenElsewhere();
  const bool own = !other;
  Json store = own ? std::move(store_) : std::move(*other);
  change(store);
  std::string bytes = dumpCompact(store, storeRoom(store));
  if (const auto written = platform::writeFileAtomically(filePath_, bytes); !written) {
    lastWrite_ = written;
    log(written.error);
    if (own) store_ = onDisk_ ? parseStore(*onDisk_) : Json::object();
    return false;
  }
  lastWrite_ = {};
  store_ = std::move(store);
  onDisk_ = std::move(bytes);
  return true;
}

QString Preferences::backupPath(const QString& name) const {
  const QString dir = QFileInfo(filePath_).absolutePath();
  return QDir(dir).filePath(QStringLiteral("%1%2%3.json").arg(name, QLatin1String(kBackupInfix), Utils::id()));
}

QStringList Preferences::backupFiles() const {
  const QDir dir(QFileInfo(filePath_).absolutePath());
  QStringList paths;
  for (const auto& info : dir.entryInfoList({QStringLiteral("*") + QLatin1String(kBackupInfix) + QStringLiteral("*.json")},
                                            QDir::Files | QDir::Hidden, QDir::Name))
    paths << info.absoluteFilePath();
  return paths;
}

std::optional<QString> Preferences::setAsideDamagedFile() {
  if (!QFileInfo::exists(filePath_)) return QString();
  const QString path = backupPath(QFileInfo(filePath_).completeBaseName());
  // A rename moves no bytes: it works on a full disk too.
  if (!QFile::rename(filePath_, path)) {
    log(QStringLiteral("cannot keep the damaged store %1 in a backup; it stays where it is").arg(filePath_));
    return std::nullopt;
  }
  log(QStringLiteral("the damaged store was kept in ") + path);
  return path;
}

Preferences& preferences() {
  static Preferences instance(appPath().sharedPreferencesPath());
  return instance;
}
