#include "views/config/port_dialog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTcpServer>

#include "l10n/app_localizations.h"
#include "models/karvo_config.h"
#include "providers/settings_cells.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/effects/press_effects.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/screen_metrics.h"

namespace {

using screens::kPortButtonGap;
using screens::kPortFieldSpacing;
using screens::kPortTopGap;

constexpr int kMinPort = 1024;
constexpr int kMaxPort = 49151;
constexpr std::int64_t KarvoConfig::*kFields[] = {&KarvoConfig::mixedPort, &KarvoConfig::port, &KarvoConfig::socksPort,
                                                  &KarvoConfig::redirPort, &KarvoConfig::tproxyPort};

std::optional<int> wholeNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

// Whether a listener on `address` finds the port taken. An address this
// system does not have (no IPv6) takes nothing.
bool heldOn(const QHostAddress& address, int port) {
  QTcpServer probe;
  if (probe.listen(address, static_cast<quint16>(port))) return false;
  const auto error = probe.serverError();
  return error != QAbstractSocket::SocketAddressNotAvailableError &&
         error != QAbstractSocket::UnsupportedSocketOperationError;
}

// Whether another program holds the port where the kernel will listen: every
// address of the machine when the LAN may connect, else both loopback
// addresses ("localhost" reaches the proxy over either).
bool takenByAnotherProgram(int port) {
  if (patchKarvoConfigProvider().value().allowLan && heldOn(QHostAddress::Any, port)) return true;
  return heldOn(QHostAddress::LocalHost, port) || heldOn(QHostAddress::LocalHostIPv6, port);
}

}  // namespace

std::optional<QString> PortDialog::check(const QString& label, const QString& text, bool optional,
                                         const std::array<QString, 4>& others) {
  const auto l10n = AppLocalizations::current();
  if (text.trimmed().isEmpty()) return l10n.emptyTip(label);
  const auto value = wholeNumber(text);
  if (!value) return l10n.numberTip(label);
  // 0 turns an optional port off.
  if (optional && *value == 0) return std::nullopt;
  if (*value < kMinPort || *value > kMaxPort) return l10n.portTip(label);
  // Ports are compared as numbers: "7890" and " 07890" are the same port.
  for (const QString& other : others)
    if (wholeNumber(other) == value) return l10n.portConflictTip();
  return std::nullopt;
}

PortDialog::PortDialog(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  // Seeded once: the dialog does not follow later changes of the ports.
  const KarvoConfig ports = patchKarvoConfigProvider().value();
  const QString labels[] = {l10n.mixedPort(), l10n.port(), l10n.socksPort(), l10n.redirPort(), l10n.tproxyPort()};
  for (int i = 0; i < 5; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const QString label = labels[i];
    fields_[index] = new OutlinedTextField(
        {.label = label,
         .text = QString::number(ports.*kFields[i]),
         .oneLine = label,
         .validator = [this, index, label](const QString& text) {
           std::array<QString, 4> others;
           std::size_t n = 0;
           for (std::size_t j = 0; j < fields_.size(); ++j)
             if (j != index) others[n++] = fields_[j]->text();
           if (auto error = check(label, text, index != 0, others)) return error;
           const auto value = wholeNumber(text);
           if (value && taken_.contains(*value))
             return std::optional(AppLocalizations::current().portInUseTip(QString::number(*value)));
           return std::optional<QString>();
         }});
    connect(fields_[index], &OutlinedTextField::submitted, this, [this] { handleUpdate(); });
  }
  further_ = Column{Spacing{kPortFieldSpacing}, fields_[1], fields_[2], fields_[3], fields_[4]}.widget();
  further_->setVisible(false);
  Column{Margins{0, kPortTopGap, 0, 0}, Spacing{kPortFieldSpacing}, fields_[0], further_}.attachTo(this);

  expandIcon_ = new CommonExpandIcon(false);
  auto* more = new FilledIconButton(QString());
  more->setObjectName(QStringLiteral("portsMore"));
  Column{Item{expandIcon_, 0, Qt::AlignCenter}}.attachTo(more);
  connect(more, &QAbstractButton::clicked, this, [this] { handleMore(); });
  auto* reset = new TextButton(l10n.reset());
  auto* submit = new TextButton(l10n.submit());
  connect(reset, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto task = handleReset(); });
  connect(submit, &QAbstractButton::clicked, this, [this] { handleUpdate(); });
  QWidget* actions = Row{more, Stretch{}, reset, Space{kPortButtonGap}, submit}.widget();
  actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  dialog_ = new CommonDialog(l10n.port(), this, {actions});
}

void PortDialog::handleMore() {
  expanded_ = !expanded_;
  expandIcon_->setExpanded(expanded_);
  further_->setVisible(expanded_);
  if (dialog_) dialog_->updateGeometry();
}

bool PortDialog::handleUpdate() {
  // Each submit asks the system again.
  taken_.clear();
  bool valid = true;
  for (auto* field : fields_) valid = field->validate() && valid;
  if (!valid) {
    // A hidden field in error is shown, so that its message can be read.
    for (std::size_t i = 1; i < fields_.size(); ++i)
      if (fields_[i]->error() && !expanded_) handleMore();
    focusFirstError();
    return false;
  }
  std::array<std::int64_t, 5> values{};
  for (std::size_t i = 0; i < fields_.size(); ++i) values[i] = *wholeNumber(fields_[i]->text());
  // A changed port must be free before it goes to the kernel; the one the
  // kernel runs with now is its own.
  const KarvoConfig current = patchKarvoConfigProvider().value();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const auto value = static_cast<int>(values[i]);
    if (value != 0 && values[i] != current.*kFields[i] && takenByAnotherProgram(value)) taken_.insert(value);
  }
  if (!taken_.empty()) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!fields_[i]->validate() && i > 0 && !expanded_) handleMore();
    }
    focusFirstError();
    return false;
  }
  patchKarvoConfigProvider().updateState([&values](KarvoConfig config) {
    for (std::size_t i = 0; i < values.size(); ++i) config.*kFields[i] = values[i];
    return config;
  });
  close();
  return true;
}

void PortDialog::focusFirstError() {
  // The keyboard goes to the first refused field; the dialog brings it and its message into view.
  for (auto* field : fields_) {
    if (!field->error()) continue;
    field->editor()->setFocus(Qt::TabFocusReason);
    return;
  }
}

QCoro::Task<> PortDialog::handleReset() {
  QPointer<PortDialog> self(this);
  const auto l10n = AppLocalizations::current();
  auto asked = showDestructiveQuestion(this, l10n.resetTip(), l10n.tip());
  const std::optional<bool> confirmed = co_await std::move(asked);
  if (confirmed != true) co_return;
  // The built-in mixed port too must be free before it goes to the kernel.
  const KarvoConfig defaults;
  if (patchKarvoConfigProvider().value().mixedPort != defaults.mixedPort &&
      takenByAnotherProgram(static_cast<int>(defaults.mixedPort))) {
    if (!self) co_return;
    auto told = showMessageDialog(self, l10n.portInUseTip(QString::number(defaults.mixedPort)), l10n.tip(), false);
    co_await std::move(told);
    co_return;
  }
  patchKarvoConfigProvider().updateState([](KarvoConfig config) {
    const KarvoConfig defaults;
    for (const auto field : kFields) config.*field = defaults.*field;
    return config;
  });
  if (self) self->close();
}

void PortDialog::close() {
  if (!dialog_) return;
  if (Navigator* navigator = Navigator::of(dialog_)) navigator->popRoute(Navigator::routeOf(dialog_));
}
