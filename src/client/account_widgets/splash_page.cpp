#include "account_widgets/splash_page.h"

#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>

#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/login_page.h"
#include "common/detached.h"
#include "common/url_launcher.h"
#include "models/app_state.h"
#include "providers/app_state_cells.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/theme/account_metrics.h"

namespace am = account_metrics;

namespace {

// A centred column on the page colour; one that always fits need not scroll.
QWidget* centred(std::initializer_list<BoxItem> items, AuthPageFrame::Scrolls scrolls = AuthPageFrame::Scrolls::yes) {
  auto* frame = new AuthPageFrame(scrolls);
  Column{Stretch{}, Column(items), Stretch{}}.attachTo(frame->column());
  return frame;
}

// The box with the latest version and the notes.
class VersionBox final : public QWidget {
 public:
  VersionBox(const QString& version, const QString& notes) {
    auto* latest = new ThemedLabel(QStringLiteral("最新版本: v") + version,
                                   accelText(TextRole::titleSmall, &AppColors::text, QFont::Bold));
    latest->setObjectName(QStringLiteral("latestVersion"));
    ThemedLabel* text = nullptr;
    if (!notes.isEmpty()) {
      text = new ThemedLabel(notes, accelText(TextRole::bodyMedium, &AppColors::muted));
      text->setObjectName(QStringLiteral("notes"));
      text->setWordWrap(true);
    }
    Column{Margins{am::kVersionBoxInset}, Spacing{am::kSplashGap / 2}, latest, text}.attachTo(this);
    onThemeChanged(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColors().fieldFill);
    painter.drawRoundedRect(QRectF(rect()), am::kVersionBoxInset, am::kVersionBoxInset);
  }
};

IconWidget* symbol(const QString& name, AppColorRole color) {
  auto* icon = new IconWidget(name, am::kSplashSymbol);
  onThemeChanged(icon, [icon, color] { icon->setColor(appColors().*color); });
  return icon;
}

enum class Wraps { yes, no };

ThemedLabel* centredText(const QString& text, TextRole role, AppColorRole color, bool bold = false,
                         Wraps wraps = Wraps::yes) {
  auto* label = new ThemedLabel(text, accelText(role, color, bold ? std::optional(QFont::Bold) : std::nullopt));
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(wraps == Wraps::yes);
  return label;
}
}  // namespace

AccelSplashPage::AccelSplashPage(ChildBuilder child, SplashGateSteps steps, AuthFormSteps authSteps, QWidget* parent,
                                 Start start)
    : QWidget(parent),
      childBuilder_(std::move(child)),
      authSteps_(std::move(authSteps)),
      gate_(new SplashGate(std::move(steps), this)),
      stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("accelSplashPage"));
  connect(gate_, &SplashGate::changed, this, &AccelSplashPage::apply);
  apply();
  if (start == Start::atOnce) this->start();
}

void AccelSplashPage::start() {
  if (started_) return;
  started_ = true;
  runDetached(gate_->initApp(), QStringLiteral("[AccelSplashPage] initialisation"));
}

AccelSplashPage* AccelSplashPage::of(const QWidget* widget) {
  for (auto* w = widget; w; w = w->parentWidget()) {
    if (auto* gate = qobject_cast<AccelSplashPage*>(const_cast<QWidget*>(w))) return gate;
  }
  return nullptr;
}

bool AccelSplashPage::isLeft(const QWidget* widget) {
  const QWidget* screen = widget;
  for (auto* w = widget ? widget->parentWidget() : nullptr; w; screen = w, w = w->parentWidget()) {
    if (const auto* gate = qobject_cast<const AccelSplashPage*>(w)) return screen != gate->current_;
  }
  return false;
}

void AccelSplashPage::logout() { gate_->logout(); }

LoginPage* AccelSplashPage::loginPage() const { return qobject_cast<LoginPage*>(current_.data()); }

void AccelSplashPage::apply() {
  const auto screen = gate_->screen();
  // The loading screen follows its text; the other screens stay as built.
  if (shown_ == screen && screen != SplashGate::Screen::loading) return;
  QWidget* leaving = current_;
  if (shown_ == SplashGate::Screen::home) homeLeft_ = true;
  // The screen that comes takes the keyboard from the one that goes, or from
  // nobody (nothing, or what holds the gate: a page above it that closed gave
  // it back there), as a pushed page does; one the user holds above the gate stays.
  const QWidget* focused = window()->focusWidget();
  const bool leavingHolds = focused && leaving && (focused == leaving || leaving->isAncestorOf(focused));
  const bool takesKeyboard = !focused || focused == this || focused->isAncestorOf(this) || leavingHolds;
  // Held here meanwhile, so that the toolkit does not pass it down the tab
  // chain to the first stop of the new screen (a side bar's last card).
  if (leavingHolds) setFocus(Qt::OtherFocusReason);
  shown_ = screen;
  current_ = build(screen);
  stack_->addWidget(current_);
  stack_->setCurrentWidget(current_);
  // The page that asked for the change may still be on the stack: remove it later.
  if (leaving && leaving != current_) {
    stack_->removeWidget(leaving);
    leaving->hide();
    leaving->deleteLater();
  }
  if (takesKeyboard) takeKeyboard();
  // A question asked while the gate loaded shows the new screen through its backdrop.
  Navigator::belowChanged(this);
}

void AccelSplashPage::takeKeyboard() {
  keyboardPending_ = !current_->isVisible();
  if (!keyboardPending_) focusShownPage(current_);
}

void AccelSplashPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!keyboardPending_ || event->spontaneous()) return;
  keyboardPending_ = false;
  // Unless the user put it somewhere meanwhile.
  const QWidget* focused = window()->focusWidget();
  if (!focused || focused == this || focused->isAncestorOf(this)) takeKeyboard();
}

QWidget* AccelSplashPage::build(SplashGate::Screen screen) {
  switch (screen) {
    case SplashGate::Screen::loading: return loadingScreen();
    case SplashGate::Screen::error: return errorScreen();
    case SplashGate::Screen::forceUpdate: return updateScreen();
    case SplashGate::Screen::home:
      // After a logout, Clear Data or a refused session the shell opens as at
      // a first sign-in, not on the page the former session left.
      if (homeLeft_) currentPageLabelProvider().set(AppState().pageLabel);
      homeLeft_ = false;
      child_ = childBuilder_ ? childBuilder_() : new QWidget;
      return child_;
    case SplashGate::Screen::login:
      break;
  }
  QPointer<SplashGate> gate(gate_);
  auto* login = new LoginPage(
      [gate]() -> QCoro::Task<> {
        if (gate) co_await gate->handleLoginSuccess();
      },
      authSteps_);
  if (gate_->sessionExpired()) login->form()->showNotice(QString::fromUtf8(SplashGate::kSessionExpired));
  return login;
}

QWidget* AccelSplashPage::loadingScreen() {
  // The loading texts are a few words, narrower than any window: one line,
  // measured once, where a wrapped label is laid out again for every width asked.
  auto* text = centredText(gate_->loadingText(), TextRole::bodyMedium, &AppColors::muted, false, Wraps::no);
  text->setObjectName(QStringLiteral("loadingText"));
  auto* screen = centred(
      {Spacing{am::kSplashGap}, Item{new AccelAppIcon(am::kSplashAppIcon), 0, Qt::AlignHCenter},
       Item{accelSpinner(am::kSplashSpinner, &AppColors::ink), 0, Qt::AlignHCenter}, text},
      AuthPageFrame::Scrolls::no);
  screen->setObjectName(QStringLiteral("loadingScreen"));
  return screen;
}

QWidget* AccelSplashPage::errorScreen() {
  auto* retry = new AccountButton(QStringLiteral("重新加载"), AccountButton::Look::primary);
  retry->setObjectName(QStringLiteral("retry"));
  connect(retry, &QAbstractButton::clicked, gate_, &SplashGate::retry);
  auto* message = centredText(gate_->errorMessage().value_or(QStringLiteral("未知错误")), TextRole::bodyMedium,
                              &AppColors::muted);
  message->setObjectName(QStringLiteral("errorMessage"));
  auto* screen = centred(
      {Spacing{am::kSplashGap},
       Item{symbol(QStringLiteral("error_outline"), &AppColors::error), 0, Qt::AlignHCenter},
       centredText(QStringLiteral("加载失败"), TextRole::titleLarge, &AppColors::text, true),
       message, retry});
  screen->setObjectName(QStringLiteral("errorScreen"));
  return screen;
}

QWidget* AccelSplashPage::updateScreen() {
  const auto result = gate_->updateResult().value_or(UpdateCheckResult{});
  auto* update = new AccountButton(QStringLiteral("立即更新"), AccountButton::Look::primary);
  update->setObjectName(QStringLiteral("update"));
  const QString url = result.downloadUrl;
  // Only http and https addresses leave the client; the screen stays.
  connect(update, &QAbstractButton::clicked, this, [url] {
    if (!url.isEmpty()) UrlLauncher::open(QUrl(url));
  });
  auto* screen = centred(
      {Spacing{am::kSplashGap},
       Item{symbol(QStringLiteral("system_update"), &AppColors::ink), 0, Qt::AlignHCenter},
       centredText(QStringLiteral("发现新版本"), TextRole::titleLarge, &AppColors::text, true),
       centredText(QStringLiteral("当前版本过低，请更新后继续使用"), TextRole::bodyMedium,
                   &AppColors::muted),
       new VersionBox(result.version, result.notes), update});
  screen->setObjectName(QStringLiteral("updateScreen"));
  return screen;
}
