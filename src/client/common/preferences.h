#pragma once

// The client's persisted key-value store: one JSON object in
// `shared_preferences.json` in the home directory, shared with the account
// module's keys. The settings live under "config" (the whole Config document as
// compact JSON text); older versions kept the kernel settings patch under
// "karvo_config", which is only read and removed.
//
// The file is read when the store is made; every change rewrites it whole
// through a temporary file that is renamed over the old one, so the file always
// holds either the old or the new contents. A change made while another writer
// has replaced the file since goes over what the file holds then, so that
// writer's other keys stay.
//
// The store is used from the UI thread, but its file is written on one writer
// thread shared by every store of the process: the settings are turned into
// JSON text there too, so a change costs the UI thread the same however long
// the stored scripts are. Writes run in the order they were asked for; a
// settings save still waiting when a newer one (or a clear) is asked for is
// dropped, the newer one carrying everything. The plain keys are answered from
// memory at once; the calls that return whether the file took a change wait
// for it (and for every write queued before it). A store waits for its writes
// before it goes, and a store opened on a file waits for every queued write of
// the process first.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.h"
#include "common/data_protection.h"
#include "models/config.h"
#include "models/karvo_config.h"
#include "platform/atomic_file.h"

class Preferences {
 public:
  static constexpr auto kConfigKey = "config";
  static constexpr auto kKarvoConfigKey = "karvo_config";
  // Backup files beside the store are named "<key or store>.backup-<id>.json".
  static constexpr auto kBackupInfix = ".backup-";

  // The store in `filePath`; its data-protection key lies in the same directory.
  explicit Preferences(QString filePath);
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // False when the file exists but could not be read as a JSON object: then
  // nothing is read or written, and the start-up offers to delete the file.
  [[nodiscard]] bool isInit() const { return open_; }
  [[nodiscard]] const QString& filePath() const { return filePath_; }

  // The stored settings, migrated from older forms; absent when the store is
  // unavailable or holds none. A stored text that cannot be read throws
  // JsonReadError, after the text has been copied to a backup file.
  [[nodiscard]] std::optional<Config> getConfig();
  // Stores the settings with the WebDAV password protected. A password that
  // cannot be protected is never stored in the clear: the stored protected one
  // stays. A stored password that could not be read is kept while the settings
  // carry an empty one. Settings equal to those that loadConfig gave or this
  // store last saved are not written again; nor is a new installation's
  // unchanged settings once another writer has stored the file, so an unchanged
  // snapshot never replaces settings stored meanwhile. False when the store is
  // unavailable or the write fails. Waits for the write.
  bool saveConfig(const Config& config);

  // How a save of the settings on the writer thread ended.
  struct SaveOutcome {
    enum class Kind {
      written,      // the file holds the settings
      unchanged,    // nothing to write (see saveConfig)
      superseded,   // a newer save or a clear came before this one ran: nothing written
      unavailable,  // the store did not open
      pinned,       // the unreadable stored settings have no backup: nothing written
      failed,       // the write failed; `write` says why
    };
    Kind kind = Kind::written;
    platform::FileWriteResult write;
    [[nodiscard]] bool stored() const { return kind == Kind::written || kind == Kind::unchanged; }
  };
  // saveConfig without waiting: the settings are copied, turned into text and
  // written on the writer thread, and the task ends when that is done.
  [[nodiscard]] QCoro::Task<SaveOutcome> saveConfigInBackground(Config config);
  // Whether `config` is what loadConfig gave or this store last saved: none
  // of it was set since, so a write of it that fails loses nothing. Waits
  // for the writes queued.
  [[nodiscard]] bool holdsAsLoaded(const Config& config);

  // The legacy kernel settings patch; absent when unavailable or missing. An
  // unreadable text throws JsonReadError after it has been backed up.
  [[nodiscard]] std::optional<KarvoConfig> getKarvoConfig();
  void clearKarvoConfig();
  // Removes every key, the account module's included. False when the store is
  // open and the write failed (lastWriteError says why): it holds every key still.
  // Settings saves asked for before it and not yet running are dropped. Waits
  // for the write.
  bool clearPreferences();
  // clearPreferences without waiting on the UI thread.
  [[nodiscard]] QCoro::Task<bool> clearPreferencesInBackground();

  // Blocks until every write this store has queued has ended.
  void waitForWrites() const;
  // The steps the writer thread has ended so far, of every store (a write
  // begun or ended, the file read, a text made, a part of a file on the
  // disk): whoever waits for a write tells a slow disk, which goes on taking
  // steps, from one that hangs.
  [[nodiscard]] static std::uint64_t writerSteps();
  // Counts one step of the writer (a test's slow write counts its own).
  static void noteWriterStep();
  // For tests: runs on the writer thread before each write of this store's file.
  // Set it while no write of the store is queued.
  void setWriteHook(std::function<void()> hook);

  // What the start-up reads: never throws.
  struct ConfigLoad {
    enum class Source {
      stored,       // the stored settings
      fresh,        // nothing stored: a new installation's settings
      recovered,    // the stored text could not be read; it was kept in `backupPath`
      unavailable,  // the store did not open
    };
    Config config;
    Source source = Source::fresh;
    // Backup files of unreadable stored texts ("config", "karvo_config"); when
    // not empty, the user is told once where their old settings were kept.
    std::vector<QString> backupPaths;
    // Why a stored text could not be read (for the log; it holds no secret).
    QString error;
    // The legacy kernel settings were moved into the settings and saved.
    bool karvoConfigMigrated = false;
  };
  // The settings for this start: the stored ones, or a new installation's when
  // none are stored or they cannot be read (their text is kept in a backup file
  // first). Legacy kernel settings are moved into them, and "karvo_config" is
  // removed only after the settings carrying them were saved.
  [[nodiscard]] ConfigLoad loadConfig();

  // Why the last write of the store failed ("cannot write <path>: <reason>");
  // empty once a write succeeded.
  [[nodiscard]] const QString& lastWriteError() const { return lastWrite_.error; }
  // The system's cause of that failure; none once a write succeeded.
  [[nodiscard]] platform::FileWriteCause lastWriteCause() const { return lastWrite_.cause; }
  // All the system told of that failure.
  [[nodiscard]] const platform::FileWriteResult& lastWrite() const { return lastWrite_; }

  // The backup files beside the store ("<name>.backup-<id>.json"): unreadable
  // settings and damaged stores kept aside. While one exists, settings they may
  // name are not known, so nothing is deleted for naming no profile.
  [[nodiscard]] QStringList backupFiles() const;
  // A store that did not open: its file is renamed to a new backup file beside
  // it, so that the next start begins with an empty store and the old bytes
  // stay. The backup's path, or none when the file could not be moved (it then
  // stays where it is). Nothing to move gives an empty path.
  [[nodiscard]] std::optional<QString> setAsideDamagedFile();

  // Plain text values for the other keys of the store. setString and remove
  // wait for the write: false when it failed.
  [[nodiscard]] std::optional<QString> getString(const QString& key) const;
  bool setString(const QString& key, const QString& value);
  bool remove(const QString& key);
  // Sets each key to its value, or removes it when it has none, in one write
  // on the writer thread (never the settings, which have their own saves):
  // getString answers the new values at once, and the task ends when the file
  // holds them. False when the store is not open or the write failed
  // (lastWriteError says why); the keys then read as the file holds them.
  [[nodiscard]] QCoro::Task<bool> changeKeysInBackground(std::vector<std::pair<QString, std::optional<QString>>> changes);

 private:
  // What the writer thread owns: the store as last read or written, and the
  // settings it holds. The UI thread reads it only while no write is queued.
  struct Synced {
    Config config;
    bool stored = false;
  };
  // A key and its new value; none removes it.
  using KeyChange = std::pair<std::string, std::optional<std::string>>;
  struct Image {
    Json store = Json::object();
    // Key changes asked for whose write failed: every later write carries
    // them, until one succeeds (a logout's removal is not undone by the next
    // settings save).
    std::vector<KeyChange> pendingKeys;
    // The file's bytes as this store last read or wrote them; none when absent.
    std::optional<std::string> onDisk;
    // The settings "config" holds as this store last handed them out
    // (loadConfig) or saved them; `stored` is false for settings not stored yet
    // (a new installation's, or defaults in place of unreadable ones).
    std::optional<Synced> synced;
    std::function<void()> writeHook;
  };
  // What a write on the writer thread did, handed back to the UI thread.
  struct Done {
    std::uint64_t number = 0;
    SaveOutcome::Kind kind = SaveOutcome::Kind::written;
    platform::FileWriteResult write;
    // The store's keys other than "config" after the write.
    Json keys;
  };
  // How the WebDAV password goes into a saved document.
  struct PasswordPlan {
    enum class Kind { asGiven, keepStored, replace } kind = Kind::asGiven;
    std::string text;
  };
  // A write on the writer thread, given the store's image and its own number.
  using Job = std::function<Done(Image&, std::uint64_t number)>;

  // The file's contents when another writer has replaced what this store last
  // read or wrote (an empty object when the file went); none when the file is
  // unchanged or cannot be read.
  [[nodiscard]] static std::optional<Json> writtenElsewhere(const QString& path, const Image& image);
  // Applies `change` to the store (to the file's current contents when another
  // writer replaced it), with the pending key changes, and writes it; on
  // success it becomes the store and nothing is pending.
  static platform::FileWriteResult commit(const QString& path, Image& image, const std::function<void(Json&)>& change);

  // Queues `job` on the writer thread; its number orders it among this store's writes.
  [[nodiscard]] QFuture<Done> queue(Job job);
  // Queues `job` and waits for it, and for every write queued before it.
  Done runNow(Job job);
  // The store's keys other than "config", with the pending key changes made.
  [[nodiscard]] static Json keysOf(const Image& image);
  // Takes in what a write did: its error and the other keys, unless a newer
  // write of this store was asked for meanwhile.
  void absorb(const Done& done);
  [[nodiscard]] PasswordPlan passwordPlan(const Config& config) const;
  [[nodiscard]] Job saveJob(Config config, PasswordPlan password);
  [[nodiscard]] Job clearJob();
  // Sets or removes the keys in one write; nothing is written when the file
  // already holds them and no other writer replaced it.
  [[nodiscard]] Job keysJob(std::vector<KeyChange> changes);
  bool changeKey(const QString& key, std::optional<QString> value);
  // The store's image, once every queued write has ended.
  [[nodiscard]] Image& settled();
  // The text under `key`, without a copy; a value that is not a text comes back
  // as its JSON text, kept in `scratch`. Valid until the store or `scratch` changes.
  [[nodiscard]] std::optional<std::string_view> storedText(const char* key, std::string& scratch);
  // Copies an unreadable stored text to a new backup file once; false when no
  // backup could be written.
  bool backUp(const char* key, std::string_view text);
  // Whether "config" may be written: true unless it holds an unreadable text
  // whose backup still cannot be made.
  bool configReplaceable();
  void log(const QString& text) const;
  // The backup file of `name` beside the store that holds exactly `text`, if any.
  [[nodiscard]] std::optional<QString> backupHolding(const QString& name, std::string_view text) const;
  // A new backup file's path for `name` beside the store.
  [[nodiscard]] QString backupPath(const QString& name) const;

  QString filePath_;
  platform::FileWriteResult lastWrite_;
  DataProtection protection_;
  std::shared_ptr<Image> image_ = std::make_shared<Image>();
  // The store's keys other than "config", as the UI thread last changed or
  // learnt them.
  Json keys_ = Json::object();
  bool open_ = false;
  // "config" holds a text that could not be read and has no backup yet:
  // it must not be overwritten.
  bool configPinned_ = false;
  // The stored WebDAV password could not be unprotected when the settings were read.
  bool passwordUnreadable_ = false;
  // Backup files written by this store, by key.
  std::map<std::string, QString> backups_;
  // The number of the last write queued, and of the last one taken in.
  std::uint64_t queued_ = 0;
  std::uint64_t absorbed_ = 0;
  // The number of the newest settings save or clear: an older save still
  // waiting is dropped.
  std::shared_ptr<std::atomic<std::uint64_t>> newestSave_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Gone with the store: a task that outlives it takes nothing in.
  std::shared_ptr<bool> lifetime_ = std::make_shared<bool>(true);
};

// The process-wide store in the home directory, opened at first use.
Preferences& preferences();
