#pragma once

#include <QDebug>
#include <QString>

#include "base/url_safety.h"

// The account module's console-only debug lines (never the application log),
// with URLs redacted.
inline void accelLog(const QString& line) { qDebug().noquote() << redactUrls(line); }
