/*
 * Builds the page's three rows and starts an import when one is tapped. The handlers look up the
 * application controller when they need it and do nothing when there is none; otherwise they hand
 * a ProfileOperations task to runDetached and return without waiting for the import. Only the URL
 * path has a step of its own first: a dialog that checks the text with profileUrlError and yields
 * the address.
 */
#include "views/profiles/add_profile_view.h"

#include "base/string_ext.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "l10n/app_localizations.h"
#include "views/profiles/profiles_view.h"
#include "widgets/icons/icon.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/theme/parts_metrics.h"

namespace {

ListItem* row(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap) {
  return new ListItem({.leading = new IconWidget(icon, parts::kCardIconSize),
                       .title = ListItem::text(title),
                       .subtitle = ListItem::subtitleText(subtitle),
                       .onTap = std::move(onTap)});
}

}  // namespace

std::optional<QString> profileUrlError(const QString& text) {
  const auto l10n = AppLocalizations::current();
  // The tip is built with an empty label, and trimmed() drops any blank this leaves at either end.
  // The empty text is told apart first so that it gets its own message.
  if (text.isEmpty()) return l10n.emptyTip(QString()).trimmed();
  if (!StringExtension::isUrl(text)) return l10n.urlTip(QString()).trimmed();
  return std::nullopt;
}

AddProfileView::AddProfileView(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  qr_ = row(QStringLiteral("qr_code"), l10n.qrcode(), l10n.qrcodeDesc(), [this] { toScan(); });
  file_ = row(QStringLiteral("upload_file"), l10n.file(), l10n.fileDesc(), [this] { handleAddProfileFormFile(); });
  url_ = row(QStringLiteral("cloud_download"), l10n.url(), l10n.urlDesc(),
             [this] { runDetached(toAdd(), QStringLiteral("addProfileFormURL")); });
  Column{Margins{0}, qr_, file_, url_, Stretch{}}.attachTo(this);
}

void AddProfileView::toScan() {
  if (AppController* controller = profilesController()) {
    runDetached(ProfileOperations(*controller).addProfileFormQrCode(), QStringLiteral("addProfileFormQrCode"));
  }
}

void AddProfileView::handleAddProfileFormFile() {
  if (AppController* controller = profilesController()) {
    runDetached(ProfileOperations(*controller).addProfileFormFile(), QStringLiteral("addProfileFormFile"));
  }
}

QCoro::Task<> AddProfileView::toAdd() {
  const auto l10n = AppLocalizations::current();
  auto awaited0 = showInputDialog(this, {.title = l10n.importFromURL(),
                                                   .labelText = l10n.url(),
                                                   .validator = profileUrlError,
                                                   .mode = ValidationMode::onUnfocus});
  const auto url = co_await std::move(awaited0);
  // A dialog closed without a value ends here and no import starts. The controller is looked up
  // after the wait, so no raw pointer to it is held while the dialog is open.
  if (!url) co_return;
  if (AppController* controller = profilesController()) {
    runDetached(ProfileOperations(*controller).addProfileFormURL(*url), QStringLiteral("addProfileFormURL"));
  }
}
