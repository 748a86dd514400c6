#pragma once

#include <QDebug>
#include <QString>

// The account module's console-only debug lines (never the application log).
inline void accelLog(const QString& line) { qDebug().noquote() << line; }
