#include "common/profile_extension.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/url_safety.h"
#include "common/app_path.h"
#include "common/config_check.h"
#include "common/file_reasons.h"
#include "common/print.h"
#include "common/request.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "l10n/reason_texts.h"
#include "platform/atomic_file.h"

namespace {

ProfileExtension::Validator& validator() {
  static ProfileExtension::Validator installed;
  return installed;
}

QCoro::Task<QString> validate(QByteArray bytes) {
  if (validator()) {
    auto check = validator()(std::move(bytes));
    co_return co_await std::move(check);
  }
  // A check that cannot run is no acceptance.
  throw std::logic_error("the kernel's configuration check is not installed");
}

platform::FileWriteResult writeWhole(const QString& path, const QByteArray& bytes) {
  return platform::writeFileAtomically(path, bytes);
}

// The name the user knows the profile by: its label, else what it came from.
QString shownName(const Profile& profile, const QString& source) {
  if (profile.label && !profile.label->isEmpty() && *profile.label != profile.id) return *profile.label;
  return source.isEmpty() ? profile.name() : source;
}

// The kernel's reason with the temporary file it checked named as `source`:
// the user never gave that file and cannot find it.
QString namingSource(QString message, const QString& source) {
  if (source.isEmpty()) return message;
  const QString folder = QFileInfo(appPath().validateFilePath()).absolutePath();
  QStringList folders{folder};
  if (const QString canonical = QFileInfo(folder).canonicalFilePath(); !canonical.isEmpty() && canonical != folder)
    folders << canonical;
  for (const QString& form : folders) {
    for (const QString& written : {form + QStringLiteral("/validate"), QDir::toNativeSeparators(form + QStringLiteral("/validate"))}) {
      const QRegularExpression checkFile(QRegularExpression::escape(written) + QStringLiteral("[0-9A-Za-z_-]*\\.yaml"));
      message.replace(checkFile, source);
    }
  }
  return message;
}

std::optional<QString> headerText(const HttpResponse& response, QByteArrayView name) {
  const auto value = response.header(name);
  if (!value) return std::nullopt;
  return QString::fromUtf8(*value);
}

}  // namespace

void ProfileExtension::setValidator(Validator validator_) { validator() = std::move(validator_); }

QCoro::Task<bool> ProfileExtension::check(Profile profile) {
  co_return QFileInfo::exists(appPath().getProfilePath(profile.id));
}

QCoro::Task<QString> ProfileExtension::getFile(Profile profile) {
  const auto path = appPath().getProfilePath(profile.id);
  if (QFileInfo::exists(path)) co_return path;
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    throw ProfileFileError(reason_texts::profileFileNotCreated(path, reason_texts::folderNotCreated(folder)).toStdString());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    throw ProfileFileError(reason_texts::profileFileNotCreated(path, file.errorString()).toStdString());
  co_return path;
}

QCoro::Task<Profile> ProfileExtension::saveFile(Profile profile, QByteArray bytes, StillStored stillStored,
                                                QString source) {
  QString message;
  try {
    auto check = validate(bytes);
    message = co_await std::move(check);
  } catch (const ConfigCheckNotRunError& e) {
    // The check's copy could not be written: said of the profile the user gave.
    throw ProfileFileError(reason_texts::profileNotChecked(shownName(profile, source), e.cause()).toStdString());
  }
  if (!message.isEmpty()) throw ProfileValidationError(namingSource(message, source).toStdString());
  // Deleted while it downloaded or the kernel checked it: a file written now
  // would belong to no profile.
  if (stillStored && !stillStored()) throw ProfileGoneError(AppLocalizations::current().profileGone().toStdString());

  // The file is replaced whole or not at all, so a failed write keeps the last
  // good configuration (and never leaves an empty file that would pass for one).
  const auto path = appPath().getProfilePath(profile.id);
  auto write = QtConcurrent::run(writeWhole, path, bytes);
  const platform::FileWriteResult written = co_await std::move(write);
  if (!written) {
    commonPrint().log(QStringLiteral("profile file not written: ") + written.error, LogLevel::warning);
    throw ProfileFileError(reason_texts::profileNotSaved(shownName(profile, source), fileWriteCauseText(written)).toStdString());
  }

  profile.lastUpdateDate = DateTime::now();
  co_return profile;
}

QCoro::Task<Profile> ProfileExtension::update(Profile profile, StillStored stillStored) {
  auto download = request().getFileResponseForUrl(QUrl(profile.url));
  auto response = co_await std::move(download);

  const auto disposition = headerText(response, "content-disposition");
  const auto userInfo = headerText(response, "subscription-userinfo");
  if (!profile.label) {
    const auto fileName = Utils::getFileNameForDisposition(disposition);
    profile.label = fileName ? *fileName : profile.id;
  }
  profile.subscriptionInfo = SubscriptionInfo::formHString(userInfo);

  // The address as the user gave it, without the query that may carry a token.
  const QString source = safeUrlForLog(profile.url);
  auto save = saveFile(std::move(profile), std::move(response.body), std::move(stillStored), source);
  co_return co_await std::move(save);
}

QCoro::Task<> ProfileExtension::checkAndUpdate(Profile profile) {
  auto exists = check(profile);
  if (co_await std::move(exists) || profile.url.isEmpty()) co_return;
  auto restore = update(std::move(profile));
  co_await std::move(restore);
}
