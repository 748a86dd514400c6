/*
 * Runs the registration page in two stages: a spinner first, then the form once the site settings
 * have loaded, because the fields depend on them. The widgets pass input and clicks to the form
 * object, and its changed signal leads back to sync(), which shows its errors and busy state. A
 * set banner_ marks the form as built: buildForm() returns early once it is set, and sync() does
 * nothing before.
 */
#include "account_widgets/register_page.h"

#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>

#include "account_widgets/auth_parts.h"
#include "account_widgets/code_form_view.h"
#include "account_widgets/recaptcha_dialog.h"
#include "common/detached.h"
#include "widgets/icons/indicators.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/popup/common_popup.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

AuthInput* passwordField(const QString& hint, AuthEyeButton* eye) {
  return new AuthInput({.hint = hint, .icon = QStringLiteral("lock_outline"), .hidden = true, .trailing = eye});
}
}  // namespace

RegisterPage::RegisterPage(std::function<QCoro::Task<>()> onLoginSuccess, AuthFormSteps steps, QWidget* parent)
    : QWidget(parent),
      form_(new RegisterForm(withPageDialogs(std::move(steps), this), std::move(onLoginSuccess), [this] { close(); }, this)),
      stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("registerPage"));
  auto* loading = new AuthPageFrame;
  Column{Stretch{},
         Item{accelSpinner(metrics::kRegisterSpinner, &AppColors::ink), 0, Qt::AlignHCenter},
         Stretch{}}
      .attachTo(loading->column());
  stack_->addWidget(loading);
  connect(form_, &RegisterForm::changed, this, &RegisterPage::sync);
  QPointer<RegisterPage> self(this);
  runDetached(
      [](QPointer<RegisterPage> page) -> QCoro::Task<> {
        co_await page->form_->loadSiteConfig();
        if (page) page->buildForm();
      }(self),
      QStringLiteral("[RegisterPage] site settings"));
}

// Finds a field by the object name that buildForm() gives it, so a name changed there must be
// changed here in each caller too, sync() included. An unknown name gives null.
AuthInput* RegisterPage::field(const QString& name) const { return findChild<AuthInput*>(name); }

void RegisterPage::close() {
  // Names the page's own route, so the request does not depend on which route is on top.
  if (Navigator* navigator = Navigator::of(this)) navigator->popRoute(Navigator::routeOf(this));
}

void RegisterPage::buildForm() {
  if (banner_) return;
  const bool whitelist = !form_->whitelist().empty();
  if (whitelist) {
    const std::vector<QString> domains = form_->whitelist();
    // A suffix the form already holds is shown first, otherwise the first domain: a list of a.com
    // and b.com with no suffix gives @a.com. front() needs the non-empty list that this branch
    // guarantees.
    const QString current = form_->suffix().value_or(domains.front());
    auto* chip = new AuthTextButton(QStringLiteral("@") + current, AuthTextButton::Shape::chip);
    // The menu entries may be pressed after the chip or the form is gone, so they hold guards and
    // test each one before use.
    QPointer<AuthTextButton> shown(chip);
    QPointer<RegisterForm> form(form_);
    suffix_ = new CommonPopupBox(
        [chip](const CommonPopupBox::Open& open) {
          // The menu opens under the chip, flush with its right edge.
          connect(chip, &QAbstractButton::clicked, chip, [open] {
            open(QPoint(-metrics::kRegisterMenuAnchorShift,
                        metrics::kRegisterMenuAnchorRise + metrics::kRegisterMenuGap));
          });
          return chip;
        },
        [domains, shown, form] {
          // The domains are captured by value, so the menu can be built long after buildForm() has
          // returned.
          std::vector<PopupMenuItemData> items;
          for (const auto& domain : domains) {
            // One press changes both the form's suffix and the chip's text, which keeps the two in
            // agreement.
            items.push_back({.label = QStringLiteral("@") + domain, .onPressed = [domain, shown, form] {
                               if (form) form->setSuffix(domain);
                               if (shown) shown->setText(QStringLiteral("@") + domain);
                             }});
          }
          return new CommonPopupMenu(std::move(items));
        });
    suffix_->setObjectName(QStringLiteral("suffix"));
    suffix_->setAnchorCorner(Qt::BottomRightCorner);
  }
  // From here on sync() no longer returns early, so the buttons and named fields it uses must all
  // exist before the form can next emit changed().
  banner_ = new AccountBanner(AccountBanner::Look::message, AccountBanner::Tone::error);
  // Without a whitelist suffix_ is still null and the hint asks for the full address; with one,
  // only for the part before the @.
  auto* email = new AuthInput({.hint = whitelist ? QStringLiteral("请输入邮箱用户名") : QStringLiteral("请输入邮箱地址"),
                               .icon = QStringLiteral("mail_outline"),
                               .trailing = suffix_});
  codeButton_ = new AuthTextButton(QStringLiteral("获取验证码"));
  // Built whether or not the site wants an e-mail code; only its visibility differs, so the
  // connections below need no special case.
  auto* code = new AuthInput(
      {.hint = QStringLiteral("请输入邮箱验证码"), .icon = QStringLiteral("verified"), .keys = AuthInput::Options::Keys::digits, .trailing = codeButton_});
  auto* eye = new AuthEyeButton;
  auto* password = passwordField(QStringLiteral("请输入密码（至少8位）"), eye);
  auto* confirmEye = new AuthEyeButton;
  auto* confirmation = passwordField(QStringLiteral("请再次输入密码"), confirmEye);
  auto* invite = new AuthInput({.hint = form_->inviteForce() ? QStringLiteral("请输入邀请码")
                                                             : QStringLiteral("如有邀请码请输入（可选）"),
                                .icon = QStringLiteral("card_giftcard")});
  register_ = new AccountButton(QStringLiteral("创建账户并开始"), AccountButton::Look::primary);
  auto* back = new AccountButton(QStringLiteral("返回登录页面"), AccountButton::Look::secondary);
  email->setObjectName(QStringLiteral("email"));
  code->setObjectName(QStringLiteral("code"));
  password->setObjectName(QStringLiteral("password"));
  confirmation->setObjectName(QStringLiteral("confirmation"));
  invite->setObjectName(QStringLiteral("invite"));
  code->setVisible(form_->emailVerify());

  auto* frame = new AuthPageFrame;
  Column{Margins{0},
         Spacing{metrics::kRegisterFieldSpacing},
         Item{new AuthTopIcon(QStringLiteral("verified_user")), 0, Qt::AlignHCenter},
         new AuthHeader(QStringLiteral("开启自由之旅"), QStringLiteral("加入我们的全球隐私网络")),
         banner_,
         email,
         code,
         password,
         confirmation,
         invite,
         register_,
         new AccountDivider(QStringLiteral("已有账户？")),
         back}
      .attachTo(frame->column());
  stack_->addWidget(frame);
  // Adding a widget to a stack that already has a current one does not switch to it, so this is
  // done by hand. The loading frame stays in the stack, unseen.
  stack_->setCurrentWidget(frame);

  // The form receives each edit as it happens, so the button handlers below have no text to pass.
  connect(email, &AuthInput::textChanged, form_, &RegisterForm::setEmail);
  connect(code, &AuthInput::textChanged, form_, &RegisterForm::setCode);
  connect(password, &AuthInput::textChanged, form_, &RegisterForm::setPassword);
  connect(confirmation, &AuthInput::textChanged, form_, &RegisterForm::setConfirmation);
  connect(invite, &AuthInput::textChanged, form_, &RegisterForm::setInvite);
  connect(eye, &QAbstractButton::clicked, form_, &RegisterForm::togglePasswordHidden);
  connect(confirmEye, &QAbstractButton::clicked, form_, &RegisterForm::toggleConfirmationHidden);
  // A click handler cannot wait for a coroutine, so the task goes to runDetached() with a label
  // that names it.
  connect(codeButton_, &QAbstractButton::clicked, this,
          [this] { runDetached(form_->sendEmailCode(), QStringLiteral("[RegisterPage] e-mail code")); });
  connect(register_, &QAbstractButton::clicked, this,
          [this] { runDetached(form_->handleRegister(), QStringLiteral("[RegisterPage] registration")); });
  connect(back, &QAbstractButton::clicked, this, &RegisterPage::close);
  // The code field is also the context object, so the connection ends with it and the captured
  // pointer is not used afterwards.
  connect(form_, &CodeForm::codeSent, code, [code] { focusUnlessCovered(code->editor()); });
  focusWhenShown(this, email);
  // Catches up with the form's present state, since changes before the build were ignored.
  sync();
}

void RegisterPage::sync() {
  if (!banner_) return;
  banner_->setMessage(form_->error());
  showCodeFormFields(this, *form_, codeButton_);
  field(QStringLiteral("invite"))->setMessage(form_->errors().invite);
  register_->setBusy(form_->registering());
}
