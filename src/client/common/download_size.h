#pragma once

// The one size limit of the client's downloads: profiles, subscriptions, a
// script's `fetch` and the editor's import all stop once a body passes it, so a
// wrong or hostile address cannot fill the memory.

#include <QString>
#include <QtGlobal>
#include <memory>

class QNetworkReply;

inline constexpr qint64 kDownloadSizeLimit = qint64{64} * 1024 * 1024;

// Aborts `reply` as soon as its announced length or the bytes received pass
// `limit`. The flag turns true when that happened (the reply then ends with
// an "operation cancelled" error).
[[nodiscard]] std::shared_ptr<bool> capDownloadSize(QNetworkReply* reply, qint64 limit);
