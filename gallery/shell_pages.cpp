// Gallery pages of the application shell: the header over the home shell in the
// wide and the narrow view, and a toast with an action.

#include <QVBoxLayout>

#include "gallery.h"
#include "manager/status_manager.h"
#include "manager/window_header.h"
#include "pages/home/home_page.h"
#include "providers/app_state_cells.h"
#include "widgets/theme/theme.h"

namespace {

class ShellDemo final : public QWidget {
 public:
  ShellDemo(QSize size, bool withToast) {
    // The navigation follows the view size the window reports.
    viewSizeProvider().set(QSizeF(size));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WindowHeader({}, this));
    column->addWidget(new HomePage({}, this), 1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, theme().scheme().surface);
    setPalette(p);
    if (withToast) {
      CommonMessage message;
      message.id = QStringLiteral("gallery");
      message.text = QStringLiteral("The profile was updated");
      message.actionState = MessageAction{QStringLiteral("Undo"), [] {}};
      toast_ = new Toast(message, this);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (toast_) {
      const QSize s = toast_->sizeFor(width() - 24);
      toast_->setGeometry(width() - 12 - s.width(), 48, s.width(), s.height());
      toast_->raise();
    }
  }

 private:
  Toast* toast_ = nullptr;
};

const GalleryRegistration kPages{{
    {.name = "shell_desktop", .size = {900, 560}, .build = [] { return new ShellDemo({900, 560}, false); }},
    {.name = "shell_mobile", .size = {420, 700}, .build = [] { return new ShellDemo({420, 700}, true); }},
}};

}  // namespace
