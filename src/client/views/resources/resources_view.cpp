/*
 * Shows a row for each geo data file with its file details, its address and chips to edit the
 * address or update the file. A row watches the configuration, changes its labels in place when
 * its address changes, and is rebuilt when an address appears or disappears. File details are read
 * on a worker, and updates and dialogs are awaited, so the code after a wait checks guarded
 * pointers before it touches widgets. The updating_ flag decides whether the sync chip or the
 * progress indicator shows, and showUpdating() applies it.
 */
#include "views/resources/resources_view.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "base/string_ext.h"
#include "common/app_path.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "models/file_info.h"
#include "models/karvo_config.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/config/setting_rows.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"

namespace {

using screens::kResourceChipSpacing;
using screens::kResourceLineGap;
using screens::kResourceProgressSize;

constexpr int kUrlMaxLines = 5;

// The label is also the geo type sent with an update, the key selects the address in the JSON form
// of GeoXUrl, and the file name is resolved against the home directory. The page shows its rows in
// this order.
const GeoItem kGeoItems[] = {
    {QStringLiteral("GEOIP"), QStringLiteral("geoip"), QStringLiteral("GEOIP.dat")},
    {QStringLiteral("GEOSITE"), QStringLiteral("geosite"), QStringLiteral("GEOSITE.dat")},
    {QStringLiteral("MMDB"), QStringLiteral("mmdb"), QStringLiteral("GEOIP.metadb")},
    {QStringLiteral("ASN"), QStringLiteral("asn"), QStringLiteral("ASN.mmdb")},
};

// The file's size and age, or none when it is missing or cannot be read. Runs on a worker.
std::optional<FileInfo> readFileInfo(const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile() || !file.isReadable()) return std::nullopt;
  return FileInfo::fromFile(file);
}

}  // namespace

// Goes through JSON so that a string key can select the field. An unknown key or a value that is
// not a string gives an empty result, which the rows treat as having no address.
QString geoUrlOf(const GeoXUrl& urls, const QString& key) {
  const Json json = urls.toJson();
  const auto found = json.find(key.toStdString());
  if (found == json.end() || !found->is_string()) return {};
  return QString::fromStdString(found->get<std::string>());
}

// Changes one entry in a JSON copy and builds a new value from it; the urls passed in stay as they
// were.
GeoXUrl withGeoUrl(const GeoXUrl& urls, const QString& key, const QString& url) {
  Json json = urls.toJson();
  json[key.toStdString()] = url.toStdString();
  return GeoXUrl::fromJson(json);
}

GeoDataListItem::GeoDataListItem(GeoItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString key = item_.key;
  // The optional tells "nothing shown yet" from "an empty address was shown", so a first empty
  // address still builds the row. It is shared because the callback is const and may be copied.
  auto last = std::make_shared<std::optional<QString>>();
  cells::watch(this, patchKarvoConfigProvider(), [this, key, last](const KarvoConfig& config) {
    const QString url = geoUrlOf(config.geoXUrl, key);
    // Other configuration changes arrive here too; stopping them avoids another file read for
    // each.
    if (last->has_value() && **last == url) return;
    *last = url;
    showAddress(url);
  });
}

void GeoDataListItem::showAddress(const QString& url) {
  // With or without an address the row has other parts: that alone builds it anew.
  if (!row_ || url.isEmpty() != (urlLine_ == nullptr)) {
    rebuild();
    return;
  }
  urlLine_->setText(url);
  runDetached(readFileLine(fileLine_), QStringLiteral("Reading a geo file"));
}

void GeoDataListItem::showUpdating() {
  // A row without an address has neither chip nor indicator.
  if (!sync_ || !progress_) return;
  // The chip about to hide hands the keyboard to its row, which gives it back
  // when the chip shows again.
  if (updating_ && sync_->hasFocus() && row_) row_->setFocus(Qt::OtherFocusReason);
  // Read before the visibility changes. The chip takes the keyboard only if the row still holds
  // it, so a focus that the user moved elsewhere during the update stays there.
  const bool rowHadIt = !updating_ && row_ && row_->hasFocus();
  sync_->setVisible(!updating_);
  progress_->setVisible(updating_);
  if (rowHadIt) sync_->setFocus(Qt::OtherFocusReason);
}

void GeoDataListItem::rebuild() {
  QLayout* layout = this->layout();
  while (QLayoutItem* old = layout->takeAt(0)) {
    if (QWidget* w = old->widget()) {
      // Hidden at once because deleteLater() waits for the event loop, and the old row would
      // otherwise show beside the new one until then. The layout item is not a QObject and is
      // deleted directly.
      w->hide();
      w->deleteLater();
    }
    delete old;
  }
  const auto l10n = AppLocalizations::current();
  const QString url = geoUrlOf(patchKarvoConfigProvider().value().geoXUrl, item_.key);
  QWidget* subtitle = nullptr;
  if (!url.isEmpty()) {
    // Kept at its height while empty, so that the row does not jump when the answer comes.
    auto* fileLine = new ThemedLabel(QStringLiteral(" "), ThemeText{.role = TextRole::bodyMedium});
    fileLine->setObjectName(QStringLiteral("geoFileLine"));
    auto* urlLine = new ThemedLabel(url, ThemeText{.role = TextRole::bodySmall, .color = &ColorScheme::onSurfaceVariant});
    urlLine->setWordWrap(true);
    auto* edit = new CommonChip(l10n.edit(), ChipType::action, [self = QPointer(this)] {
      if (self) runDetached(self->updateUrl(), QStringLiteral("Editing a geo URL"));
    });
    edit->setAvatar(QStringLiteral("edit"));
    auto* progress = new CircularProgressIndicator();
    progress->setFixedSize(kResourceProgressSize, kResourceProgressSize);
    progress->setObjectName(QStringLiteral("geoProgress"));
    auto* chip = new CommonChip(l10n.sync(), ChipType::action, [self = QPointer(this)] {
      if (self) runDetached(self->handleUpdate(), QStringLiteral("Updating geo data"));
    });
    chip->setAvatar(QStringLiteral("sync"));
    chip->setObjectName(QStringLiteral("geoSync"));
    subtitle = Column{Spacing{kResourceLineGap}, fileLine, urlLine,
                      Row{Spacing{kResourceChipSpacing}, edit, chip, progress, Stretch{}}}
                   .widget();
    fileLine_ = fileLine;
    urlLine_ = urlLine;
    sync_ = chip;
    progress_ = progress;
    // The label is passed along, so an answer that arrives after another rebuild finds its own
    // label gone and cannot write into the new row.
    runDetached(readFileLine(fileLine), QStringLiteral("Reading a geo file"));
  } else {
    // These must be null for a row without an address: showAddress() and showUpdating() tell the
    // two kinds of row apart by them.
    fileLine_ = nullptr;
    urlLine_ = nullptr;
    sync_ = nullptr;
    progress_ = nullptr;
  }
  auto* row = new ListItem({.title = ListItem::text(item_.label), .subtitle = subtitle});
  row_ = row;
  layout->addWidget(row);
  // A child added to a parent that is already on screen stays hidden until it is shown.
  row->show();
  // A rebuild can fall into a running update, so the new chip and indicator take over the current
  // state.
  showUpdating();
}

QCoro::Task<> GeoDataListItem::readFileLine(QPointer<QLabel> line) {
  QPointer<GeoDataListItem> self(this);
  // The path is worked out here and copied into the worker's task, which therefore never touches
  // this widget.
  const QString path = QDir(appPath().homeDirPath()).filePath(item_.fileName);
  auto reading = QtConcurrent::run([path] { return readFileInfo(path); });
  const std::optional<FileInfo> info = co_await std::move(reading);
  // The row or the label may have gone while the worker was reading; then nothing is written and
  // no signal is sent.
  if (!self || !line) co_return;
  // A file that cannot be read (gone after a failed update) shows no stale line.
  line->setText(info ? info->desc() : QStringLiteral(" "));
  Q_EMIT self->fileLineRead();
}

QCoro::Task<> GeoDataListItem::handleUpdate() {
  QPointer<GeoDataListItem> self(this);
  QPointer<AppController> app = qobject_cast<AppController*>(globalState().appController());
  const UpdateGeoDataParams params{.geoType = item_.label, .geoName = item_.fileName};
  // The controller asks the kernel (brought up first when none runs); the
  // kernel's text, or why it could not be asked, fails the update.
  auto update = [self, params, app]() -> QCoro::Task<> {
    if (!app) {
      const QString none = AppLocalizations::messageForKey(QStringLiteral("kernelNotRunning"));
      // Thrown rather than shown here, so that a missing controller ends as a failed update like
      // the others. The branch without a controller below catches it and shows the text.
      throw std::runtime_error(
          message_text::ended(message_text::sentence(QStringLiteral("geoDataNotUpdated"), {none})).toStdString());
    }
    if (self) {
      self->updating_ = true;
      self->showUpdating();
    }
    try {
      auto call = app->updateGeoData(params);
      co_await std::move(call);
    } catch (...) {
      // The flag is cleared before the error is passed on to whoever runs the update. The widgets
      // follow later, in the showUpdating() call at the end.
      if (self) self->updating_ = false;
      throw;
    }
    if (self) self->updating_ = false;
  };
  if (app) {
    auto run = app->safeRun(update, AppController::SafeRun{.needLoading = false, .silence = false});
    co_await std::move(run);
  } else {
    std::optional<QString> failure;
    try {
      // The closure's captures belong to the local named update, which stays alive in this
      // coroutine until the wait is over.
      auto run = update();
      co_await std::move(run);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    if (failure && self) {
      auto told = showMessageDialog(self, *failure, AppLocalizations::current().tip(), false);
      co_await std::move(told);
    }
  }
  if (self) {
    // Success and a handled failure both arrive here. The flag is cleared again for the case that
    // the closure was never run, and the chip comes back.
    self->updating_ = false;
    self->showUpdating();
    // The update may have replaced the file.
    runDetached(self->readFileLine(self->fileLine_), QStringLiteral("Reading a geo file"));
  }
}

QCoro::Task<> GeoDataListItem::updateUrl() {
  QPointer<GeoDataListItem> self(this);
  const QString current = geoUrlOf(patchKarvoConfigProvider().value().geoXUrl, item_.key);
  // A default-constructed GeoXUrl supplies the address that the dialog offers for its reset. An
  // empty one means there is nothing to offer.
  const QString fallback = geoUrlOf(GeoXUrl{}, item_.key);
  auto asked = showGeoUrlDialog(this, item_.label, current,
                                fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback));
  const std::optional<QString> url = co_await std::move(asked);
  // No value means the dialog was closed without a choice. An unchanged address is not written.
  if (!self || !url || *url == current) co_return;
  // An address that fails the check is reported and dropped, and the stored one stays in place.
  if (!StringExtension::isUrl(*url)) {
    auto told = showMessageDialog(self, QStringLiteral("Invalid url"), self->item_.label, false);
    co_await std::move(told);
    co_return;
  }
  const QString key = item_.key;
  // Starts from the configuration as it is now, not from the copy read before the dialog, so other
  // addresses changed meanwhile are kept. The labels are left to the constructor's watcher.
  updatePatch([&](KarvoConfig& c) { c.geoXUrl = withGeoUrl(c.geoXUrl, key, *url); });
}

namespace {

// Holds the URL dialog and sizes it again when the field gains or loses a line.
class GeoUrlDialog final : public DialogShell {
 public:
  GeoUrlDialog(CommonDialog* frame, OutlinedTextField* field) {
    setFrame(frame);
    connect(field, &OutlinedTextField::heightChanged, this, [this] { refit(); });
  }
};

}  // namespace

// Returns the submitted text, the default address after a reset, or nothing when the dialog is
// closed in another way.
QCoro::Task<std::optional<QString>> showGeoUrlDialog(QWidget* context, QString label, QString url,
                                                     std::optional<QString> defaultUrl) {
  const auto l10n = AppLocalizations::current();
  auto* field = new OutlinedTextField({.label = label, .text = url, .maxLines = kUrlMaxLines, .oneLine = label});
  field->setObjectName(QStringLiteral("geoUrlField"));
  std::vector<QWidget*> actions;
  // The close callback is needed by the buttons before the dialog exists, so it captures this
  // shared slot, which is filled once the dialog has been built.
  auto dialog = std::make_shared<QPointer<CommonDialog>>();
  const auto close = [dialog](std::optional<QString> result) {
    // A press after the dialog has gone does nothing.
    if (!*dialog) return;
    if (Navigator* n = Navigator::of(*dialog)) {
      // Pops the dialog's own route by name of that route, not whatever is on top. The value
      // inside the any is a QString, matching the type showCommonDialog() is asked for below.
      n->popRoute(Navigator::routeOf(*dialog), result ? std::any(*result) : std::any());
    }
  };
  // Reset closes the dialog with the default address at once, so it is offered only when that
  // differs from the current one.
  if (defaultUrl && *defaultUrl != url) {
    auto* reset = new TextButton(l10n.reset());
    reset->setObjectName(QStringLiteral("geoUrlReset"));
    QObject::connect(reset, &QAbstractButton::clicked, reset, [close, value = *defaultUrl] { close(value); });
    actions.push_back(reset);
  }
  auto* submit = new TextButton(l10n.submit());
  submit->setObjectName(QStringLiteral("geoUrlSubmit"));
  QObject::connect(submit, &QAbstractButton::clicked, submit, [close, field] {
    // An empty text passes neither as a result nor as a way to remove the address; the dialog just
    // stays open.
    if (field->validate() && !field->text().isEmpty()) close(field->text());
  });
  // Submitting from the field clicks the button, so both ways run the same check.
  QObject::connect(field, &OutlinedTextField::submitted, submit, &QAbstractButton::click);
  actions.push_back(submit);
  *dialog = new CommonDialog(label, field, actions);
  auto shown = showCommonDialog<QString>(context, new GeoUrlDialog(*dialog, field));
  co_return co_await std::move(shown);
}

ResourcesView::ResourcesView(QWidget* parent) : QWidget(parent) {
  std::vector<QWidget*> rows;
  for (const GeoItem& item : kGeoItems) rows.push_back(new GeoDataListItem(item));
  // The stretch after the section takes the spare height and keeps the rows at the top.
  auto* list = new CommonScrollView(Column{generateSection(rows), Stretch{}}.widget());
  Column{new CommonScaffold({.title = AppLocalizations::current().resources(), .body = list})}.attachTo(this);
}
