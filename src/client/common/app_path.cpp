/*
 * Builds the client's paths, most of them by joining fixed names and checked ids onto the home
 * directory or, for the programs, onto the executable's folder. Ids pass checkedId before they
 * enter a file name, since join would resolve a ".." in them. The containment checks work
 * differently: they resolve both paths against the file system and then compare them as text.
 */
#include "common/app_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "common/utils.h"

namespace {

QString join(const QString& base, const QString& name) {
  return QDir::cleanPath(base + QLatin1Char('/') + name);
}

QString checkedId(const QString& id) {
  if (!AppPath::isValidProfileId(id)) throw InvalidProfileIdError(id);
  return id;
}

// The resolved form of a path: symbolic links resolved for the longest existing
// prefix, "." and ".." removed from the rest.
QString resolved(const QString& path) {
  QString existing = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
  QString rest;
  // Moves missing trailing parts into rest: for /a/b/c/d with only /a/b present, existing ends as
  // /a/b and rest as /c/d. Only a path that exists can be made canonical.
  while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
    const auto slash = existing.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) {
      existing = QStringLiteral("/");
      break;
    }
    rest = existing.mid(slash) + rest;
    existing = existing.left(slash);
  }
  const auto canonical = QFileInfo(existing).canonicalFilePath();
  return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

}  // namespace

// At most 80 characters of the id go into the message, however long the input.
InvalidProfileIdError::InvalidProfileIdError(const QString& id)
    : std::invalid_argument("invalid profile id: \"" + id.left(80).toStdString() + "\"") {}

AppPath& appPath() {
  static AppPath instance;
  return instance;
}

QString AppPath::homeDirPath() const {
  return platform::homeDirPath();
}

QString AppPath::profilesPath() const { return join(homeDirPath(), QStringLiteral("profiles")); }

QString AppPath::getProfilePath(const QString& id) const {
  return join(profilesPath(), checkedId(id) + QStringLiteral(".yaml"));
}

QString AppPath::getProvidersRootPath() const { return join(profilesPath(), QStringLiteral("providers")); }

QString AppPath::getProvidersDirPath(const QString& id) const {
  return join(getProvidersRootPath(), checkedId(id));
}

QString AppPath::configFilePath() const { return join(homeDirPath(), QStringLiteral("config.yaml")); }

QString AppPath::tempPath() const { return join(homeDirPath(), QStringLiteral("temp")); }

// The pattern in isValidateFileName must accept the names formed here, so the two change together.
QString AppPath::validateFilePath() const {
  return join(tempPath(), QStringLiteral("validate") + Utils::id() + QStringLiteral(".yaml"));
}

bool AppPath::isValidateFileName(const QString& name) {
  // An id is the microseconds since the epoch and eight small letters.
  static const QRegularExpression pattern(QStringLiteral("\\Avalidate[0-9]{1,20}[a-z]{8}\\.yaml\\z"));
  // The anchors make the whole name count: validate17abcdefgh.yaml passes, while a prefix, a
  // suffix or a ninth letter fails.
  return pattern.match(name).hasMatch();
}

QString AppPath::sharedPreferencesPath() const {
  return join(homeDirPath(), QStringLiteral("shared_preferences.json"));
}

QString AppPath::lockFilePath() const { return join(homeDirPath(), QStringLiteral("Norvale.lock")); }

QString AppPath::downloadDirPath() const {
  const auto downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // Without a known download folder this is the user's home directory, not the client's.
  return downloads.isEmpty() ? QDir::homePath() : QDir::cleanPath(downloads);
}

QString AppPath::executableDirPath() const { return QCoreApplication::applicationDirPath(); }

QString AppPath::executableExtension() {
#ifdef _WIN32
  return QStringLiteral(".exe");
#else
  return {};
#endif
}

QString AppPath::corePath() const {
  return join(executableDirPath(), QStringLiteral("lumvik") + QStringLiteral("Core") + executableExtension());
}

QString AppPath::helperPath() const {
  return join(executableDirPath(), QStringLiteral("lumvikHelperService") + executableExtension());
}

// Dots and slashes are outside the set, so an id can neither climb out of its folder nor name a
// subfolder; an empty one fails too.
bool AppPath::isValidProfileId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("\\A[0-9A-Za-z_-]{1,64}\\z"));
  return pattern.match(id).hasMatch();
}

bool AppPath::isInsideHome(const QString& path) const { return isInside(path, homeDirPath()); }

bool AppPath::isInside(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return false;
  const auto base = resolved(folder);
  const auto target = resolved(path);
  // The added slash keeps /a/bc from passing as inside /a/b, and the folder itself fails as well.
  return target.startsWith(base + QLatin1Char('/')) && target.size() > base.size() + 1;
}
