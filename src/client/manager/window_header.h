#pragma once

// The window's own title strip: 40 px, a drag area across it and, at the right,
// pin, minimise, maximise or restore, and close.

#include <QWidget>
#include <functional>

class IconButton;

class WindowHeader final : public QWidget {
  Q_OBJECT
 public:
  // `onClose` is the close path (hide to the tray or exit, as the settings say).
  explicit WindowHeader(std::function<void()> onClose, QWidget* parent = nullptr);

  [[nodiscard]] bool pinned() const { return pinned_; }
  [[nodiscard]] bool maximised() const { return maximised_; }

  // The buttons' actions, also used by tests.
  void togglePin();
  void minimise();
  void toggleMaximise();
  void requestClose();

  [[nodiscard]] IconButton* pinButton() const { return pin_; }
  [[nodiscard]] IconButton* maximiseButton() const { return maximise_; }
  [[nodiscard]] IconButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void readFlags();
  void refreshIcons();

  std::function<void()> onClose_;
  IconButton* pin_;
  IconButton* minimise_;
  IconButton* maximise_;
  IconButton* close_;
  bool pinned_ = false;
  bool maximised_ = false;
  bool pressed_ = false;
  QRect normalGeometry_;
};
