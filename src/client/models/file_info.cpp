#include "models/file_info.h"

#include <QFileInfo>

#include "models/text_form.h"

FileInfo FileInfo::fromFile(const QFileInfo& file) {
  return {file.size(), DateTime::fromQDateTime(file.lastModified())};
}

QString FileInfo::toString() const {
  return TextForm(QStringLiteral("FileInfo")).add("size", size).add("lastModified", lastModified).str();
}
