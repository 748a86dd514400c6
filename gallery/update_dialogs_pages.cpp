// Gallery pages of the update check's dialogs: an update the user may skip,
// with notes long enough to scroll and without notes; a required update; the
// result of a check that found no update and of one that failed.

#include <QWidget>

#include "common/detached.h"
#include "controller/update_check.h"
#include "gallery.h"
#include "widgets/dialog/update_dialogs.h"

namespace {

QWidget* updateGround() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("updateGround"));
  return page;
}

std::function<void(Navigator&, QWidget*)> offer(bool required, QString notes) {
  return [required, notes](Navigator&, QWidget* page) {
    runDetached(showUpdateDialog(page, updateNoticeTexts(required, QStringLiteral("1.3.0"), notes)),
                QStringLiteral("gallery"));
  };
}

std::function<void(Navigator&, QWidget*)> result(bool failed) {
  return [failed](Navigator&, QWidget* page) {
    const auto texts = checkResultTexts(failed);
    runDetached(showUpdateResultDialog(page, {failed, texts.title, texts.message, texts.confirm}),
                QStringLiteral("gallery"));
  };
}

const QString kNotes = QStringLiteral(
    "- 更快的启动与节点切换\n- Fixes the tray menu after a display change\n- 订阅更新失败时显示原因\n"
    "- New: copy the proxy command from the tray\n- Security fixes in the helper service\n- 其他改进");

const GalleryRegistration kPages{{
    {.name = "update-dialog", .size = {400, 560}, .build = updateGround, .prepare = offer(false, kNotes)},
    {.name = "update-dialog-no-notes", .size = {400, 400}, .build = updateGround, .prepare = offer(false, QString())},
    {.name = "update-dialog-required",
     .size = {400, 560},
     .build = updateGround,
     .prepare = offer(true, QStringLiteral("- 修复了一个安全问题"))},
    {.name = "update-result-latest", .size = {400, 400}, .build = updateGround, .prepare = result(false)},
    {.name = "update-result-failed", .size = {400, 400}, .build = updateGround, .prepare = result(true)},
}};

}  // namespace
