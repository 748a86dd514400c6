#pragma once

// The dialog of the kernel's five inbound ports: the mixed port, and behind
// the expand button the port, SOCKS, redirect and transparent-proxy ports.
// Every field is checked, shown or hidden, before all five are written.

#include <QWidget>
#include <array>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

class OutlinedTextField;
class CommonDialog;
class CommonExpandIcon;

class PortDialog final : public QWidget {
  Q_OBJECT
 public:
  explicit PortDialog(QWidget* parent = nullptr);

  // The check of one field's text against the texts of the other four: an
  // error message, or none. `optional` ports may be 0 (off).
  [[nodiscard]] static std::optional<QString> check(const QString& label, const QString& text, bool optional,
                                                    const std::array<QString, 4>& others);

  [[nodiscard]] CommonDialog* dialog() const { return dialog_; }
  [[nodiscard]] OutlinedTextField* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
  [[nodiscard]] bool expanded() const { return expanded_; }

  void handleMore();
  // Checks every field; writes the five ports and closes when all are valid,
  // else takes the keyboard to the first field in error.
  bool handleUpdate();
  QCoro::Task<> handleReset();

 private:
  void close();
  void focusFirstError();

  std::array<OutlinedTextField*, 5> fields_{};
  QWidget* further_ = nullptr;
  CommonExpandIcon* expandIcon_ = nullptr;
  CommonDialog* dialog_ = nullptr;
  bool expanded_ = false;
  // Ports that another program held at the last submit.
  std::set<int> taken_;
};
