/*
 * Passes addresses that satisfy isHttpUrl to the opener set through setOpener or, while that is
 * empty, to QDesktopServices, and refuses the rest.
 */
#include "common/url_launcher.h"

#include <QDesktopServices>

#include "base/url_safety.h"

namespace UrlLauncher {

namespace {

Opener& installed() {
  static Opener opener;
  return opener;
}

}  // namespace

bool open(const QUrl& url) {
  if (!isHttpUrl(url)) return false;
  if (const auto& opener = installed()) return opener(url);
  return QDesktopServices::openUrl(url);
}

void setOpener(Opener opener) { installed() = std::move(opener); }

}  // namespace UrlLauncher
