#pragma once

// Fetching a small body from an http or https address through the client's
// HTTP client (through the kernel while the proxy runs): at most `maxBytes`,
// redirects only to http or https, `timeout` for the transfer.

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

// An http or https address with a host.
[[nodiscard]] bool isWebAddress(const QUrl& url);
// `reply` gets the body, or none on any failure (a larger body is cut to `maxBytes` + 1 bytes).
void fetchLimited(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeout,
                  std::function<void(std::optional<QByteArray>)> reply);
