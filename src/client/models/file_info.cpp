/*
 * Takes a file's size and modification time and renders them as one short description.
 */
#include "models/file_info.h"

#include <QFileInfo>

#include "base/num_ext.h"
#include "models/date_time_ext.h"
#include "models/text_form.h"
#include "models/traffic.h"

FileInfo FileInfo::fromFile(const QFileInfo& file) {
  return {file.size(), DateTime::fromQDateTime(file.lastModified())};
}

QString FileInfo::desc(const DateTime& now) const {
  // The conversion to double is exact up to 2^53 bytes, so real file sizes lose nothing before
  // being scaled.
  return NumExt::traffic(static_cast<double>(size)).show() + QStringLiteral("  ·  ") +
         DateTimeExtension::lastUpdateTimeDesc(lastModified, now);
}

QString FileInfo::toString() const {
  return TextForm(QStringLiteral("FileInfo")).add("size", size).add("lastModified", lastModified).str();
}
