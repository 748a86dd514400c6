#pragma once

#include <QString>
#include <QUrl>

// Subscription and panel URLs carry tokens in their query, fragment or user
// info. Log lines and exported texts use the redacted form only.

// The URL without user info, query and fragment, e.g.
// "https://sub.example.com/api/v1/client?token=x" -> "https://sub.example.com/api/v1/client".
// A text that is no valid URL gives "<invalid url>".
[[nodiscard]] QString safeUrlForLog(const QUrl& url);
[[nodiscard]] QString safeUrlForLog(const QString& url);

// The text with every URL in it (anything like "scheme://...") in the form of
// safeUrlForLog. Every line that reaches the log list, the console or an
// export goes through it.
[[nodiscard]] QString redactUrls(const QString& text);

// Only these are downloaded or opened in the browser.
[[nodiscard]] bool isHttpUrl(const QUrl& url);
[[nodiscard]] bool isHttpUrl(const QString& url);
