#pragma once

// Opens addresses in the system's default browser. Only absolute http and https
// addresses with a host leave the client; anything else (file:, custom schemes,
// UNC paths) counts as "cannot open". Tests install their own opener.

#include <QUrl>
#include <functional>

namespace UrlLauncher {

using Opener = std::function<bool(const QUrl& url)>;

// True when the address was handed to the browser.
bool open(const QUrl& url);
// Replaces the system's browser (empty: the system's again).
void setOpener(Opener opener);

}  // namespace UrlLauncher
