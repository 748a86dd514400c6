#include "common/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>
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

// The store's keys other than "config" (which may be long).
Json otherKeys(const Json& store) {
  Json keys = Json::object();
  for (const auto& [key, value] : store.items())
    if (key != Preferences::kConfigKey) keys[key] = value;
  return keys;
}

// The WebDAV password of stored settings text in its protected form, if any.
std::optional<std::string> protectedPasswordIn(const Json& store) {
  const auto it = store.find(Preferences::kConfigKey);
  if (it == store.end() || !it->is_string()) return std::nullopt;
  try {
    Json document = jsonio::parse(it->get_ref<const std::string&>());
    const Json* password = davPassword(document);
    if (!password) return std::nullopt;
    auto value = password->get<std::string>();
    if (!DataProtection::isProtectedText(QString::fromStdString(value))) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The one writer thread of every store: writes run one at a time, in the order
// they were queued. Made before the first store and gone after the last.
QThreadPool& writerPool() {
  struct Writer {
    Writer() { pool.setMaxThreadCount(1); }
    QThreadPool pool;
  };
  static Writer writer;
  return writer.pool;
}

std::atomic<std::uint64_t>& writerStepCount() {
  static std::atomic<std::uint64_t> steps{0};
  return steps;
}

}  // namespace

std::uint64_t Preferences::writerSteps() { return writerStepCount().load(); }

void Preferences::noteWriterStep() { ++writerStepCount(); }

Preferences::Preferences(QString filePath)
    : filePath_(std::move(filePath)), protection_(QFileInfo(filePath_).absolutePath()) {
  // What another store of the process still has to write is on the file first.
  writerPool().waitForDone();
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
    keys_ = otherKeys(store);
    image_->store = std::move(store);
    image_->onDisk = std::move(bytes);
    open_ = true;
  } catch (const std::exception& e) {
    log(QStringLiteral("the preference store is corrupt: %1").arg(QString::fromUtf8(e.what())));
  }
}

Preferences::~Preferences() {
  waitForWrites();
}

void Preferences::waitForWrites() const { writerPool().waitForDone(); }

void Preferences::setWriteHook(std::function<void()> hook) { settled().writeHook = std::move(hook); }

Preferences::Image& Preferences::settled() {
  waitForWrites();
  return *image_;
}

QFuture<Preferences::Done> Preferences::queue(Job job) {
  const std::uint64_t number = ++queued_;
  return QtConcurrent::run(&writerPool(), [image = image_, job = std::move(job), number] {
    noteWriterStep();
    Done done = job(*image, number);
    done.number = number;
    noteWriterStep();
    return done;
  });
}

Preferences::Done Preferences::runNow(Job job) {
  const auto future = queue(std::move(job));
  // Never QFuture::waitForFinished: it may run a job that has not started on
  // this thread, beside an earlier one still writing.
  waitForWrites();
  const Done done = future.result();
  absorb(done);
  return done;
}

void Preferences::absorb(const Done& done) {
  if (done.number <= absorbed_) return;
  absorbed_ = done.number;
  if (done.kind == SaveOutcome::Kind::failed) lastWrite_ = done.write;
  if (done.kind == SaveOutcome::Kind::written) lastWrite_ = {};
  // A newer change of the keys is under way: its own answer brings them.
  if (done.number == queued_ && done.keys.is_object()) keys_ = done.keys;
}

std::optional<Json> Preferences::writtenElsewhere(const QString& path, const Image& image) {
  QFile file(path);
  std::optional<std::string> now;
  if (file.open(QIODevice::ReadOnly)) now = readRest(file);
  if (now == image.onDisk) return std::nullopt;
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

std::optional<std::string_view> Preferences::storedText(const char* key, std::string& scratch) {
  if (!open_) return std::nullopt;
  const Json& store = settled().store;
  const auto it = store.find(key);
  if (it == store.end() || it->is_null()) return std::nullopt;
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

Preferences::PasswordPlan Preferences::passwordPlan(const Config& config) const {
  using Kind = PasswordPlan::Kind;
  if (!config.dav) return {};
  const QString& clear = config.dav->password;
  // An empty password in memory stands for one this run could not read.
  if (clear.isEmpty()) return {passwordUnreadable_ ? Kind::keepStored : Kind::asGiven, {}};
  if (const auto protectedText = protection_.protectText(clear)) return {Kind::replace, protectedText->toStdString()};
  // Never stored in the clear, and no reason to lose every other setting:
  // the stored protected password stays as it is, and the new one stays in memory.
  log(QStringLiteral("the WebDAV password cannot be protected; the stored one is kept"));
  return {Kind::keepStored, {}};
}

Preferences::Job Preferences::saveJob(Config config, PasswordPlan password) {
  return [path = filePath_, newest = newestSave_, config = std::move(config), password = std::move(password)](
             Image& image, std::uint64_t number) {
    using Kind = SaveOutcome::Kind;
    Done done;
    // A newer save carries these settings' changes too; a clear drops them.
    if (newest->load() != number) {
      done.kind = Kind::superseded;
      return done;
    }
    // Settings this process has not changed are never written back over
    // settings that another writer stored meanwhile.
    if (image.synced && image.synced->config == config) {
      done.kind = Kind::unchanged;
      if (image.synced->stored) return done;
      const auto other = writtenElsewhere(path, image);
      if (other && other->contains(kConfigKey)) return done;
    }
    Json document = config.toJson();
    if (Json* stored = davPassword(document)) {
      switch (password.kind) {
        case PasswordPlan::Kind::asGiven:
          break;
        case PasswordPlan::Kind::replace:
          *stored = password.text;
          break;
        case PasswordPlan::Kind::keepStored:
          *stored = protectedPasswordIn(image.store).value_or(std::string());
          break;
      }
    }
    // The new text takes about as much room as the stored one.
    const auto old = image.store.find(kConfigKey);
    const std::size_t room =
        old != image.store.end() && old->is_string() ? old->get_ref<const std::string&>().size() * 9 / 8 + 256 : 0;
    std::string text = dumpCompact(document, room);
    noteWriterStep();
    done.write = commit(path, image, [&text](Json& store) { store[kConfigKey] = std::move(text); });
    done.keys = keysOf(image);
    if (!done.write) {
      done.kind = Kind::failed;
      return done;
    }
    done.kind = Kind::written;
    image.synced = Synced{config, true};
    return done;
  };
}

bool Preferences::saveConfig(const Config& config) {
  if (!open_) return false;
  if (!configReplaceable()) {
    log(QStringLiteral("settings not saved: the unreadable stored settings have no backup"));
    return false;
  }
  const auto password = passwordPlan(config);
  newestSave_->store(queued_ + 1);
  const Done done = runNow(saveJob(config, password));
  if (done.kind == SaveOutcome::Kind::failed) return false;
  if (done.kind == SaveOutcome::Kind::written && password.kind == PasswordPlan::Kind::replace)
    passwordUnreadable_ = false;
  return true;
}

QCoro::Task<Preferences::SaveOutcome> Preferences::saveConfigInBackground(Config config) {
  using Kind = SaveOutcome::Kind;
  if (!open_) co_return SaveOutcome{Kind::unavailable, {}};
  if (!configReplaceable()) {
    log(QStringLiteral("settings not saved: the unreadable stored settings have no backup"));
    co_return SaveOutcome{Kind::pinned, lastWrite_};
  }
  const auto password = passwordPlan(config);
  newestSave_->store(queued_ + 1);
  const std::weak_ptr<bool> alive = lifetime_;
  const Done done = co_await queue(saveJob(std::move(config), password));
  if (alive.expired()) co_return SaveOutcome{done.kind, done.write};
  absorb(done);
  if (done.kind == Kind::written && password.kind == PasswordPlan::Kind::replace) passwordUnreadable_ = false;
  co_return SaveOutcome{done.kind, done.write};
}

bool Preferences::holdsAsLoaded(const Config& config) {
  const Image& image = settled();
  return image.synced && image.synced->config == config;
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

Preferences::Job Preferences::clearJob() {
  return [path = filePath_](Image& image, std::uint64_t) {
    Done done;
    // Every key goes: nothing pending is left to make.
    image.pendingKeys.clear();
    done.write = commit(path, image, [](Json& store) { store = Json::object(); });
    done.keys = otherKeys(image.store);
    done.kind = done.write ? SaveOutcome::Kind::written : SaveOutcome::Kind::failed;
    if (done.write) image.synced.reset();
    return done;
  };
}

bool Preferences::clearPreferences() {
  if (!open_) return true;
  newestSave_->store(queued_ + 1);
  if (runNow(clearJob()).kind == SaveOutcome::Kind::failed) return false;
  configPinned_ = false;
  return true;
}

QCoro::Task<bool> Preferences::clearPreferencesInBackground() {
  if (!open_) co_return true;
  newestSave_->store(queued_ + 1);
  const std::weak_ptr<bool> alive = lifetime_;
  const Done done = co_await queue(clearJob());
  const bool cleared = done.kind != SaveOutcome::Kind::failed;
  if (alive.expired()) co_return cleared;
  absorb(done);
  if (cleared) configPinned_ = false;
  co_return cleared;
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
  if (Image& image = settled(); !image.synced)
    image.synced = Synced{load.config, load.source == ConfigLoad::Source::stored};
  return load;
}

std::optional<QString> Preferences::getString(const QString& key) const {
  if (!open_) return std::nullopt;
  const std::string name = key.toStdString();
  // The settings text is the writer's; its keys are few and read rarely.
  if (name == kConfigKey) waitForWrites();
  const Json& store = name == kConfigKey ? image_->store : keys_;
  const auto it = store.find(name);
  if (it == store.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

Preferences::Job Preferences::keysJob(std::vector<KeyChange> changes) {
  return [path = filePath_, changes = std::move(changes)](Image& image, std::uint64_t) {
    Done done;
    // A newer change of a key replaces one still pending.
    for (auto& change : changes) {
      std::erase_if(image.pendingKeys, [&change](const KeyChange& p) { return p.first == change.first; });
      image.pendingKeys.push_back(std::move(change));
    }
    const auto differs = [&image](const KeyChange& change) {
      const auto it = image.store.find(change.first);
      if (!change.second) return it != image.store.end();
      return it == image.store.end() || !it->is_string() || it->get_ref<const std::string&>() != *change.second;
    };
    const bool config = std::any_of(image.pendingKeys.begin(), image.pendingKeys.end(),
                                    [](const KeyChange& c) { return c.first == kConfigKey; });
    if (std::none_of(image.pendingKeys.begin(), image.pendingKeys.end(), differs) && !writtenElsewhere(path, image)) {
      image.pendingKeys.clear();
      done.keys = otherKeys(image.store);
      done.kind = SaveOutcome::Kind::unchanged;
      return done;
    }
    done.write = commit(path, image, [](Json&) {});
    // The settings text is never carried by a later write: a settings save
    // after it holds newer settings.
    if (!done.write) std::erase_if(image.pendingKeys, [](const KeyChange& c) { return c.first == kConfigKey; });
    done.keys = keysOf(image);
    done.kind = done.write ? SaveOutcome::Kind::written : SaveOutcome::Kind::failed;
    if (done.write && config) image.synced.reset();
    return done;
  };
}

bool Preferences::changeKey(const QString& key, std::optional<QString> value) {
  if (!open_) return false;
  if (key == QLatin1String(kConfigKey) && !configReplaceable()) return false;
  std::optional<std::string> text;
  if (value) text = value->toStdString();
  return runNow(keysJob({{key.toStdString(), std::move(text)}})).kind != SaveOutcome::Kind::failed;
}

bool Preferences::setString(const QString& key, const QString& value) { return changeKey(key, value); }

bool Preferences::remove(const QString& key) { return changeKey(key, std::nullopt); }

QCoro::Task<bool> Preferences::changeKeysInBackground(std::vector<std::pair<QString, std::optional<QString>>> changes) {
  if (!open_) co_return false;
  std::vector<KeyChange> plain;
  for (const auto& [key, value] : changes) {
    std::string name = key.toStdString();
    // The settings have their own saves.
    if (name == kConfigKey) continue;
    if (value) {
      std::string text = value->toStdString();
      keys_[name] = text;
      plain.emplace_back(std::move(name), std::move(text));
    } else {
      keys_.erase(name);
      plain.emplace_back(std::move(name), std::nullopt);
    }
  }
  const std::weak_ptr<bool> alive = lifetime_;
  const Done done = co_await queue(keysJob(std::move(plain)));
  const bool stored = done.kind != SaveOutcome::Kind::failed;
  if (alive.expired()) co_return stored;
  absorb(done);
  co_return stored;
}

platform::FileWriteResult Preferences::commit(const QString& path, Image& image,
                                              const std::function<void(Json&)>& change) {
  // Another writer's keys are kept: the change goes over what the file holds now.
  // The store's own values are changed in place, not copied: a failed write
  // reads them back from the text they were last stored as.
  auto other = writtenElsewhere(path, image);
  noteWriterStep();
  const bool own = !other;
  Json store = own ? std::move(image.store) : std::move(*other);
  change(store);
  for (const auto& [name, value] : image.pendingKeys) {
    if (value)
      store[name] = *value;
    else
      store.erase(name);
  }
  std::string bytes = dumpCompact(store, storeRoom(store));
  noteWriterStep();
  if (image.writeHook) image.writeHook();
  if (auto written = platform::writeFileAtomically(path, bytes, [] { noteWriterStep(); }); !written) {
    commonPrint().log(QStringLiteral("[Preferences] ") + written.error, LogLevel::warning);
    if (own) image.store = image.onDisk ? parseStore(*image.onDisk) : Json::object();
    return written;
  }
  image.store = std::move(store);
  image.onDisk = std::move(bytes);
  image.pendingKeys.clear();
  return {};
}

Json Preferences::keysOf(const Image& image) {
  Json keys = otherKeys(image.store);
  for (const auto& [name, value] : image.pendingKeys) {
    if (name == kConfigKey) continue;
    if (value)
      keys[name] = *value;
    else
      keys.erase(name);
  }
  return keys;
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
