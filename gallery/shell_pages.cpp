// Gallery pages of the application shell: the header over the home shell in the
// wide and the narrow view, a notice with an action in the room it takes above
// the page, the controller's message dialogs over the shell, and the narrow
// view's page slide half-way.

#include <QVBoxLayout>

#include "common/detached.h"
#include "gallery.h"
#include "l10n/app_localizations.h"
#include "manager/shell_dialogs.h"
#include "manager/window_header.h"
#include "pages/home/home_page.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "widgets/notice/notice_room.h"
#include "widgets/notice/toast.h"
#include "widgets/theme/theme.h"

namespace {

class ShellDemo final : public QWidget {
 public:
  // `notice`: the notice's message key, with the Start action (the kernel-lost notice).
  ShellDemo(QSize size, bool withToast, const char* notice = nullptr) {
    // The navigation follows the view size the window reports.
    viewSizeProvider().set(QSizeF(size));
    currentPageLabelProvider().set(PageLabel::dashboard);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WindowHeader({}, this));
    // As the window stacks them: the notices' room between the header and the page.
    auto* room = new NoticeRoom(this);
    column->addWidget(room);
    column->addWidget(new HomePage({}, this), 1);
    if (withToast) {
      CommonMessage message;
      message.id = QStringLiteral("gallery");
      message.text = QStringLiteral("The profile was updated");
      message.actionState = MessageAction{QStringLiteral("Undo"), [] {}};
      if (notice) {
        message.text = AppLocalizations::messageForKey(QString::fromLatin1(notice));
        message.actionState = MessageAction{AppLocalizations::current().start(), [] {}};
      }
      room->setCard(new Toast(message));
    }
  }
};

// A question of the controller, as the update check asks it.
void askUpdate(QWidget* page, bool required) {
  auto dialogs = std::make_shared<ShellDialogs>(page);
  runDetached(
      [](std::shared_ptr<ShellDialogs> port, bool forced) -> QCoro::Task<> {
        auto dialog = port->showUpdateDialog(forced, QStringLiteral("9.9.9"),
                                             QStringLiteral("Faster start-up and a new tray menu."));
        co_await std::move(dialog);
      }(dialogs, required),
      QStringLiteral("gallery dialog"));
}

// Half-way through the 300 ms slide from the home page to the profile page.
void slideToProfile(Navigator&, QWidget* page) {
  appSettingProvider().update([](AppSettingProps p) {
    p.isAnimateToPage = true;
    return p;
  });
  if (auto* home = page->findChild<HomePage*>()) {
    const auto buttons = home->buttons();
    if (buttons.size() > 2) buttons[2]->click();
  }
}

const GalleryRegistration kPages{{
    {.name = "shell_desktop", .size = {900, 560}, .build = [] { return new ShellDemo({900, 560}, false); }},
    {.name = "shell_mobile", .size = {420, 700}, .build = [] { return new ShellDemo({420, 700}, true); }},
    // The narrowest window: a notice that says what to do is shown whole.
    {.name = "shell_notice_narrow",
     .size = {380, 600},
     .build = [] { return new ShellDemo({380, 600}, true, "kernelLost"); }},
    {.name = "shell_dialog_update",
     .size = {900, 560},
     .build = [] { return new ShellDemo({900, 560}, false); },
     .prepare = [](Navigator&, QWidget* page) { askUpdate(page, false); }},
    {.name = "shell_dialog_required",
     .size = {420, 700},
     .build = [] { return new ShellDemo({420, 700}, false); },
     .prepare = [](Navigator&, QWidget* page) { askUpdate(page, true); }},
    {.name = "shell_mobile_slide",
     .size = {420, 700},
     .build = [] { return new ShellDemo({420, 700}, false); },
     .prepare = slideToProfile,
     .settleMs = 120},
}};

}  // namespace
