/*
 * Emulates typed registry values with one JSON file in the home directory. Nothing is cached: each
 * read or change loads the whole document again, and a change writes it back whole. Reads go
 * through findValue, which reports an entry of the wrong shape or type as absent, while a document
 * that cannot be opened or parsed raises RegistryError.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "base/json_io.h"
#include "platform/atomic_file.h"
#include "platform/home_dir.h"

// The stand-in keeps every value in one JSON document:
// {"<key>": {"<name>": {"type": "string" | "binary", "value": "<text or base64>"}}}.
// Key names compare without regard to case, as the registry's do.
namespace platform::registry {
namespace {

constexpr auto kStoreName = "registry.json";
constexpr auto kString = "string";
constexpr auto kBinary = "binary";

// Changes are read, modified and written whole; one at a time across threads.
// Readers need no lock: the store is replaced atomically.
std::mutex& writeMutex() {
  static std::mutex mutex;
  return mutex;
}

QString storePath() { return QDir(homeDirPath()).filePath(QString::fromLatin1(kStoreName)); }

// Used for value names as well as keys, on writing and on lookup, so "Software\\Karvo" and
// "software\\karvo" reach the same entry. The spelling first used is not kept.
std::string keyId(const QString& key) { return key.toLower().toStdString(); }

Json load() {
  QFile file(storePath());
  // A missing file counts as an empty store, so reads find nothing and the first write creates it.
  if (!file.exists()) return Json::object();
  if (!file.open(QIODevice::ReadOnly)) throw RegistryError("cannot open the registry store: " + file.errorString().toStdString());
  try {
    auto json = jsonio::parse(file.readAll().toStdString());
    // Thrown inside the try so that valid JSON of another kind, such as a list, also ends as a
    // RegistryError.
    if (!json.is_object()) throw JsonReadError("not an object");
    return json;
  } catch (const JsonReadError& e) {
    throw RegistryError(std::string("the registry store is unreadable: ") + e.what());
  }
}

void save(const Json& store) {
  const auto bytes = QByteArray::fromStdString(store.dump(2));
  if (const auto written = writeFileAtomically(storePath(), bytes); !written)
    throw RegistryError("the registry store was not changed: " + written.error.toStdString());
}

void setValue(const QString& key, const QString& name, const char* type, const std::string& value) {
  // The lock has to span load and save: otherwise two writers could start from the same document
  // and the later save would drop the earlier one's value.
  const std::lock_guard lock(writeMutex());
  auto store = load();
  auto& values = store[keyId(key)];
  // Covers a key that was only just added as well as an entry of another kind, which is replaced.
  if (!values.is_object()) values = Json::object();
  values[keyId(name)] = Json{{"type", type}, {"value", value}};
  save(store);
}

// The result points into `store`, so the caller must keep that document alive while using it; this
// is why the readers hold it in a local.
const Json* findValue(const Json& store, const QString& key, const QString& name, const char* type) {
  const auto values = store.find(keyId(key));
  if (values == store.end() || !values->is_object()) return nullptr;
  const auto entry = values->find(keyId(name));
  if (entry == values->end() || !entry->is_object()) return nullptr;
  const auto t = entry->find("type");
  const auto v = entry->find("value");
  // The stored type must match the wanted one, so a binary value read through string() gives none,
  // not its base64 text.
  if (t == entry->end() || v == entry->end() || *t != type || !v->is_string()) return nullptr;
  return &*v;
}

}  // namespace

void setString(const QString& key, const QString& name, const QString& value) {
  setValue(key, name, kString, value.toStdString());
}

void setBinary(const QString& key, const QString& name, const QByteArray& value) {
  // JSON strings hold text, so raw bytes travel as base64: the bytes 00 FF are stored as "AP8=".
  setValue(key, name, kBinary, value.toBase64().toStdString());
}

std::optional<QString> string(const QString& key, const QString& name) {
  const auto store = load();
  const auto* value = findValue(store, key, name, kString);
  if (!value) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

std::optional<QByteArray> binary(const QString& key, const QString& name) {
  const auto store = load();
  const auto* value = findValue(store, key, name, kBinary);
  if (!value) return std::nullopt;
  return QByteArray::fromBase64(QByteArray::fromStdString(value->get<std::string>()));
}

void removeValue(const QString& key, const QString& name) {
  const std::lock_guard lock(writeMutex());
  auto store = load();
  const auto values = store.find(keyId(key));
  // Leaves before save, so removing something absent does not rewrite the file.
  if (values == store.end() || !values->is_object() || !values->contains(keyId(name))) return;
  // The key's own object stays, even when this was its last value.
  values->erase(keyId(name));
  save(store);
}

}  // namespace platform::registry
