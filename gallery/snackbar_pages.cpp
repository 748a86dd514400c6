// Gallery pages of the snackbar: plain, success and failure, one line and
// wrapped, with an action beside or below the text, and an error page of any
// length (a part of the window at most, cut with "…").

#include <QWidget>

#include "gallery.h"
#include "widgets/snackbar/snackbar.h"

namespace {

// Gives a bare page for the snackbar to lie on. The snackbar itself is shown in `prepare`, after
// the renderer has sized and shown this widget, so it is placed against the real window size.
QWidget* snackbarGround() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("snackbarGround"));
  return page;
}

const GalleryRegistration kPages{{
    {.name = "snackbar",
     .size = {400, 240},
     .build = snackbarGround,
     .prepare = [](Navigator&, QWidget* page) { showSnackbar(page, QStringLiteral("Profile copied")); }},
    {.name = "snackbar-success",
     .size = {400, 240},
     .build = snackbarGround,
     .prepare = [](Navigator&, QWidget* page) {
       showSnackbar(page, QStringLiteral("兑换成功！余额已到账"), SnackbarTone::success);
     }},
    {.name = "snackbar-failure-wrapped",
     .size = {360, 240},
     .build = snackbarGround,
     .prepare = [](Navigator&, QWidget* page) {
       // The long mixed-script text in a 360 pixel window forces more than one line.
       showSnackbar(page,
                    QStringLiteral("退出登录失败: the panel could not be reached, and the stored session was kept for the next try"),
                    SnackbarTone::failure);
     }},
    {.name = "snackbar-wide",
     .size = {900, 240},
     .build = snackbarGround,
     .prepare = [](Navigator&, QWidget* page) { showSnackbar(page, QStringLiteral("已复制邮箱"), SnackbarTone::success); }},
    {.name = "snackbar-action",
     .size = {400, 240},
     .build = snackbarGround,
     .prepare = [](Navigator&, QWidget* page) {
       // The plain tone is spelled out because the duration and the action follow it as positional
       // arguments. The action's callback is empty, as nothing presses it.
       showSnackbar(page, QStringLiteral("当前没有可用套餐，请先购买套餐"), SnackbarTone::plain,
                    metrics::kSnackbarLongDuration, MessageAction{QStringLiteral("去购买"), [] {}});
     }},
    {.name = "snackbar-action-long",
     .size = {360, 240},
     .build = snackbarGround,
     .prepare = [](Navigator&, QWidget* page) {
       // Both the text and the action label are long here, which leaves no room for them side by
       // side.
       showSnackbar(page, QStringLiteral("The order could not be paid: the payment page did not answer in time"),
                    SnackbarTone::failure, metrics::kSnackbarLongDuration,
                    MessageAction{QStringLiteral("Open the orders page"), [] {}});
     }},
    {.name = "snackbar-error-page",
     .size = {400, 300},
     .build = snackbarGround,
     .prepare = [](Navigator&, QWidget* page) {
       // One copy has 51 characters, so the text is 5,100,000 characters long with a line break
       // after each copy. It checks that neither the length nor the number of lines makes the
       // snackbar outgrow its share of the window.
       showSnackbar(page, QStringLiteral("<html><body><h1>502 Bad Gateway</h1></body></html>\n").repeated(100000),
                    SnackbarTone::failure);
     }},
}};

}  // namespace
