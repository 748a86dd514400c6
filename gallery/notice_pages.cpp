// Gallery pages of the notice card and the room it takes above a page: a
// brief notice, one with an action, the narrowest window with a notice that
// stays (its action below its text), notices over the account home's power
// button and over a settings page, and notices quoting outside texts of any
// length (a part of the window at most, cut with "…"). The page below the room gives up
// the card's height: nothing of it lies under the card.

#include <QVBoxLayout>

#include "account_views/home/home_view.h"
#include "gallery.h"
#include "l10n/app_localizations.h"
#include "l10n/reason_texts.h"
#include "state/proxy_run_state.h"
#include "views/tools/tool_pages.h"
#include "widgets/notice/notice_room.h"
#include "widgets/notice/toast.h"

namespace {

// A notice of `text`, with an action labelled `label` when one is given.
CommonMessage notice(const QString& text, const QString& label = {}) {
  CommonMessage message;
  message.id = QStringLiteral("gallery");
  message.text = text;
  if (!label.isEmpty()) message.actionState = MessageAction{label, [] {}};
  return message;
}

CommonMessage kernelLost() {
  return notice(AppLocalizations::messageForKey(QStringLiteral("kernelLost")),
                AppLocalizations::current().start());
}

// `page` below a notice room that shows `message`, as the window stacks them.
QWidget* withNotice(QWidget* page, const CommonMessage& message) {
  auto* frame = new QWidget;
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* room = new NoticeRoom(frame);
  column->addWidget(room);
  column->addWidget(page, 1);
  room->setCard(new Toast(message));
  return frame;
}

// The account home of a signed-in user with a plan, as the panel answers it.
AccelHomeSteps homeSteps() {
  AccelHomeSteps steps;
  const long long now = 1'800'000'000;
  steps.now = [now] { return now; };
  const auto answer = [](Json data) {
    return ApiResponse{true, std::move(data), std::nullopt, 200};
  };
  steps.getUserInfo = [answer]() -> QCoro::Task<ApiResponse> { co_return answer(Json::object()); };
  steps.getSubscribe = [answer, now]() -> QCoro::Task<ApiResponse> {
    co_return answer(Json{{"plan_id", 2},
                          {"expired_at", now + 23 * 86400},
                          {"transfer_enable", 500LL * 1073741824LL},
                          {"u", 3LL * 1073741824LL},
                          {"d", 18LL * 1073741824LL}});
  };
  steps.getNotices = [answer]() -> QCoro::Task<ApiResponse> { co_return answer(Json::array()); };
  steps.refreshSubscription = []() -> QCoro::Task<bool> { co_return true; };
  steps.notify = [](const QString&) {};
  steps.updateStatus = [](bool) {};
  steps.showNoPlan = [] {};
  steps.hasSubscriptionProfile = [] { return true; };
  return steps;
}

QWidget* accelHome() {
  proxyRunStateProvider().set(ProxyRunState::stopped);
  AccelHomeModel::resetPopupForTesting();
  return new AccelHomeView(homeSteps());
}

// The set-up's notice quoting what the profile's script threw (an error page
// it fetched, of any length), cut to a readable length.
CommonMessage longReason() {
  const QString thrown = QStringLiteral("Error: <!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>") +
                         QStringLiteral("<body>upstream failed</body></html>").repeated(3000);
  return notice(AppLocalizations::current().setupNotAppliedYet(reason_texts::scriptThrewAtLine(thrown, 1)));
}

const GalleryRegistration kPages{{
    {.name = "notice_brief",
     .size = {500, 260},
     .build =
         [] {
           return withNotice(tool_pages::application(),
                             notice(QStringLiteral("Copied to the clipboard")));
         }},
    {.name = "notice_action",
     .size = {600, 260},
     .build =
         [] {
           return withNotice(
               tool_pages::application(),
               notice(QStringLiteral("The profile was updated"), QStringLiteral("Undo")));
         }},
    {.name = "notice_narrow",
     .size = {380, 600},
     .build = [] { return withNotice(tool_pages::application(), kernelLost()); }},
    {.name = "notice_accel_home_narrow",
     .size = {380, 760},
     .build = [] { return withNotice(accelHome(), kernelLost()); }},
    {.name = "notice_accel_home",
     .size = {1024, 720},
     .build = [] { return withNotice(accelHome(), kernelLost()); }},
    {.name = "notice_long_reason",
     .size = {1024, 720},
     .build = [] { return withNotice(accelHome(), longReason()); }},
    {.name = "notice_long_reason_narrow",
     .size = {380, 600},
     .build = [] { return withNotice(accelHome(), longReason()); }},
    {.name = "notice_long_error_page",
     .size = {600, 400},
     .build =
         [] {
           return withNotice(tool_pages::application(),
                             notice(QStringLiteral("<p>502 Bad Gateway</p>\n").repeated(100000)));
         }},
}};

}  // namespace
