#pragma once

// The account module's gate over the whole window: the loading screen, the
// error screen with "重新加载", the blocking update screen, the login page while
// nobody is logged in (saying so when the panel refused the session), and the
// child (the home shell) once a login is known. The child is built when a
// login is known and removed at a logout; the next login opens it on its
// first page.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "account/navigation/splash_gate.h"
#include "account_widgets/auth_forms.h"

class QStackedLayout;
class LoginPage;

class AccelSplashPage final : public QWidget {
  Q_OBJECT
 public:
  using ChildBuilder = std::function<QWidget*()>;
  // When the gate's loads start: as the page is made, or when start() is called.
  enum class Start { atOnce, whenAsked };
  explicit AccelSplashPage(ChildBuilder child, SplashGateSteps steps = SplashGateSteps::defaults(),
                           AuthFormSteps authSteps = AuthFormSteps::defaults(), QWidget* parent = nullptr,
                           Start start = Start::atOnce);

  // Starts the gate's loads of a page made to start when asked; once.
  void start();

  // The gate that holds `widget`, or null outside one.
  [[nodiscard]] static AccelSplashPage* of(const QWidget* widget);
  // `widget` belongs to a screen its gate has left (the home of a session
  // that ended): what it still has to say is not for the user any more.
  [[nodiscard]] static bool isLeft(const QWidget* widget);

  // Back to the login page; the caller has already removed the session.
  void logout();

  [[nodiscard]] SplashGate* gate() const { return gate_; }
  // What the gate shows now, as it built it.
  [[nodiscard]] QWidget* current() const { return current_; }
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] LoginPage* loginPage() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply();
  // The shown screen takes the keyboard (or does so once it shows).
  void takeKeyboard();
  QWidget* build(SplashGate::Screen screen);
  QWidget* loadingScreen();
  QWidget* errorScreen();
  QWidget* updateScreen();

  ChildBuilder childBuilder_;
  AuthFormSteps authSteps_;
  SplashGate* gate_;
  QStackedLayout* stack_;
  std::optional<SplashGate::Screen> shown_;
  bool started_ = false;
  // A session ended since the home was last built: the next one opens on the
  // first page, as a first sign-in does.
  bool homeLeft_ = false;
  // A screen came while the gate was covered (a page above it closing): it
  // takes the keyboard when the gate shows again.
  bool keyboardPending_ = false;
  QPointer<QWidget> current_;
  QPointer<QWidget> child_;
};
