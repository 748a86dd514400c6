/*
 * Builds the rows of the general settings and the page that lists them. Most rows go through
 * patchRow: a selector picks the shown value from the kernel config, a second function turns it
 * into row options, and the delegate's callback writes back with updatePatch. The test URL and the
 * system DNS switch are kept in other cells, so they use watchedRow and update their own cell. The
 * hosts row is a plain ListItem that reads the config when its editor opens.
 */
#include "views/config/general_items.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <functional>
#include <utility>

#include "base/enum_traits.h"
#include "base/string_ext.h"
#include "base/enum_text.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "l10n/count_texts.h"
#include "models/karvo_config.h"
#include "models/setting_props.h"
#include "providers/settings_cells.h"
#include "views/config/port_dialog.h"
#include "views/config/setting_rows.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_pages.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"

namespace {

// Makes a new widget on each call, since a widget can sit in only one row.
QWidget* icon(const char* name) { return new IconWidget(QString::fromLatin1(name), metrics::kIconSize); }


// Shared by the patch switches and the system DNS row, which keep their values in different cells;
// the caller's onChanged decides where the new value goes.
ListItem::Options switchRow(const char* iconName, const QString& title, const QString& subtitle, bool value,
                            std::function<void(bool)> onChanged) {
  return {.leading = icon(iconName),
          .title = ListItem::text(title),
          .subtitle = ListItem::subtitleText(subtitle),
          .delegate = SwitchDelegate{.value = value, .onChanged = std::move(onChanged)}};
}

QWidget* logLevelItem() {
  return patchRow([](const KarvoConfig& c) { return c.logLevel; }, [](LogLevel level) {
    const auto l10n = AppLocalizations::current();
    OptionsDelegate<LogLevel> options{
        .title = l10n.logLevel(),
        .options = {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error, LogLevel::silent},
        .value = level,
        .textBuilder = [](const LogLevel& l) { return enumJsonText(l); },
        .onChanged = [](std::optional<LogLevel> chosen) {
          // chosen is captured by reference, so this relies on updatePatch running the function
          // before it returns. Without a choice nothing is written.
          if (chosen) updatePatch([&chosen](KarvoConfig& c) { c.logLevel = *chosen; });
        }};
    return ListItem::Options{.leading = icon("info_outline"),
                             .title = ListItem::text(l10n.logLevel()),
                             .subtitle = ListItem::subtitleText(enumJsonText(level)),
                             .delegate = options.erase()};
  });
}

QWidget* uaItem() {
  return patchRow([](const KarvoConfig& c) { return c.globalUa; }, [](const std::optional<QString>& ua) {
    const auto l10n = AppLocalizations::current();
    // The empty optional comes first and stands for the default agent, so the list is one longer
    // than the presets: two presets give three choices.
    std::vector<std::optional<QString>> choices{std::nullopt};
    for (const QString& preset : userAgentPresets()) choices.emplace_back(preset);
    OptionsDelegate<std::optional<QString>> options{
        .title = QStringLiteral("UA"),
        .options = choices,
        .value = ua,
        .textBuilder = [l10n](const std::optional<QString>& v) { return v.value_or(l10n.defaultText()); },
        // Dismissing keeps the stored agent; "Default" is a choice of its own.
        .onChanged = [](std::optional<std::optional<QString>> chosen) {
          // The outer optional tells whether a choice was made, the inner one is the choice. An
          // empty outer writes nothing; an outer that holds an empty inner clears globalUa, and
          // the row shows the default text; an outer that holds a preset stores it.
          if (chosen) updatePatch([&chosen](KarvoConfig& c) { c.globalUa = *chosen; });
        }};
    return ListItem::Options{.leading = icon("computer"),
                             .title = ListItem::text(QStringLiteral("UA")),
                             .subtitle = ListItem::subtitleText(ua.value_or(l10n.defaultText())),
                             .delegate = options.erase()};
  });
}

// The whole number a text holds, if it holds one.
std::optional<qint64> wholeSeconds(const QString& text) {
  bool ok = false;
  // Spaces around the number are allowed: " 30 " gives 30. An empty text, "abc", "1.5" and a
  // number too large for 64 bits leave ok false and give no value. "-5" gives -5, so callers check
  // the sign themselves.
  const qint64 value = text.trimmed().toLongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

QWidget* keepAliveIntervalItem() {
  return patchRow([](const KarvoConfig& c) { return c.keepAliveInterval; }, [](std::int64_t interval) {
    const auto l10n = AppLocalizations::current();
    InputDelegate input{
        .title = l10n.keepAliveIntervalDesc(),
        .value = QString::number(interval),
        // The unit follows the number typed: "1 секунда", "30 секунд".
        .suffixFor = [](const QString& text) { return count_texts::secondsUnit(wholeSeconds(text)); },
        .onChanged = [](std::optional<QString> text) {
          if (!text) return;
          // The text arrives as typed and is parsed again. The check for a positive value repeats
          // the validator's rule at the point of writing, so this row stores no interval below 1.
          const auto value = wholeSeconds(*text);
          if (value && *value > 0) updatePatch([value](KarvoConfig& c) { c.keepAliveInterval = *value; });
        },
        // Only a positive whole number of seconds.
        .validator = [](const QString& text) -> std::optional<QString> {
          const auto l10n = AppLocalizations::current();
          // The tests go from the coarse to the fine, so each wrong text gets a message of its
          // own: an empty one is asked for a value, "abc" for a number, "1.5" for a whole number,
          // and "0" or "-5" for a positive one. "30" passes them all.
          if (text.trimmed().isEmpty()) return l10n.emptyTip(l10n.interval());
          const auto value = wholeSeconds(text);
          if (!value) {
            // Parsing as a double serves only to pick the message: "1.5" is a number but not a
            // whole one, "abc" is no number.
            bool number = false;
            (void)text.trimmed().toDouble(&number);
            return number ? count_texts::wholeNumberTip(l10n.interval()) : l10n.numberTip(l10n.interval());
          }
          if (*value <= 0) return AppLocalizations::messageForKey(QStringLiteral("intervalPositiveTip"));
          return std::nullopt;
        },
        .resetValue = QString::number(KarvoConfig{}.keepAliveInterval)};
    // The unit comes from the same function as the suffix in the dialog, so the row and the field
    // word it alike.
    const QString shown = QString::number(interval) + QLatin1Char(' ') + count_texts::secondsUnit(interval);
    return ListItem::Options{.leading = icon("timer"),
                             .title = ListItem::text(l10n.keepAliveIntervalDesc()),
                             .subtitle = ListItem::subtitleText(shown),
                             .delegate = std::move(input)};
  });
}

QWidget* testUrlItem() {
  // The selector narrows the application settings to the URL, so the row function deals with that
  // one text.
  return watchedRow(appSettingProvider(), [](const AppSettingProps& p) { return p.testUrl; }, [](const QString& url) {
    const auto l10n = AppLocalizations::current();
    InputDelegate input{.title = l10n.testUrl(),
                        .value = url,
                        .onChanged =
                            [](std::optional<QString> text) {
                              if (!text) return;
                              // Changes the URL on the props handed in and returns them, which
                              // leaves the other application settings as they are.
                              appSettingProvider().updateState([&text](AppSettingProps p) {
                                p.testUrl = *text;
                                return p;
                              });
                            },
                        .validator = [](const QString& text) -> std::optional<QString> {
                          const auto l10n = AppLocalizations::current();
                          // The empty test comes first, so an empty field is reported as empty and
                          // not as a malformed URL. The trim serves this test alone: isUrl() and
                          // the cell get the text as typed.
                          if (text.trimmed().isEmpty()) return l10n.emptyTip(l10n.testUrl());
                          if (!StringExtension::isUrl(text)) return l10n.urlTip(l10n.testUrl());
                          return std::nullopt;
                        },
                        .resetValue = AppSettingProps::defaultTestUrl()};
    return ListItem::Options{.leading = icon("timeline"),
                             .title = ListItem::text(l10n.testUrl()),
                             .subtitle = ListItem::subtitleText(shownOnOneLine(url)),
                             .delegate = std::move(input)};
  });
}

QWidget* portItem() {
  // The dialog opens over the row, once it exists.
  auto self = std::make_shared<QPointer<ListItem>>();
  // The tap handler needs the very row that patchRow has yet to return, so it captures a shared
  // holder that is filled after the call. The shared_ptr lets the handler and this function see
  // the same holder, and the QPointer inside reads null once the row is destroyed.
  ListItem* row = patchRow([](const KarvoConfig& c) { return c.mixedPort; }, [self](std::int64_t mixedPort) {
    return ListItem::Options{.leading = icon("adjust"),
                             .title = ListItem::text(AppLocalizations::current().port()),
                             .subtitle = ListItem::subtitleText(QString::number(mixedPort)),
                             .onTap = [self] {
                               // A tap does nothing while the holder is empty or after the row has
                               // gone.
                               if (!*self) return;
                               auto* ports = new PortDialog();
                               // The dialog's answer is not used here: the subtitle follows
                               // mixedPort in the config, whoever changes it.
                               [[maybe_unused]] auto shown = showCommonDialog<bool>(*self, ports->dialog());
                             }};
  });
  *self = row;
  return row;
}

QWidget* hostsItem() {
  const auto l10n = AppLocalizations::current();
  OpenDelegate open{
      .page = [](auto) -> QWidget* {
        // Read when the editor opens, so it starts from the hosts as stored then, not as they were
        // when the row was made.
        InputListModel::MapEntries entries;
        for (const auto& entry : patchKarvoConfigProvider().value().hosts) entries.push_back(entry);
        return new MapInputPage(QStringLiteral("Hosts"), entries);
      },
      .blur = false,
      .onChanged = [](const std::any& result) {
        const auto* map = std::any_cast<InputListModel::MapEntries>(&result);
        // An empty result or one of another type leaves the stored hosts alone.
        if (!map) return;
        // Starts empty and takes the editor's whole list, so a pair deleted there is dropped from
        // the config as well.
        TextMap hosts;
        for (const auto& [key, value] : *map) hosts.set(key, value);
        updatePatch([&hosts](KarvoConfig& c) { c.hosts = hosts; });
      }};
  return new ListItem({.leading = icon("view_list"),
                       .title = ListItem::text(QStringLiteral("Hosts")),
                       .subtitle = ListItem::subtitleText(l10n.hostsDesc()),
                       .delegate = std::move(open)});
}

// Makes a switch row from two functions: isOn reads the state from the config, write puts a new
// state into it. Since both are plain functions, the field behind the switch need not be a bool;
// an enum works if isOn compares it and write maps both states to values.
template <class Field, class Write>
QWidget* patchSwitch(const char* iconName, QString title, QString subtitle, Field isOn, Write write) {
  return patchRow(isOn, [=](bool on) {
    return switchRow(iconName, title, subtitle, on, [write](bool value) {
      // write is borrowed by reference for the length of the call, while the row's own callback
      // holds a copy that lasts.
      updatePatch([&write, value](KarvoConfig& c) { write(c, value); });
    });
  });
}

QWidget* appendSystemDnsItem() {
  // The value is part of the network settings, not of the kernel config, so the row watches that
  // cell and writes back to it.
  return watchedRow(networkSettingProvider(), [](const NetworkProps& p) { return p.appendSystemDns; }, [](bool on) {
    const auto l10n = AppLocalizations::current();
    return switchRow("dns", l10n.appendSystemDns(), l10n.appendSystemDnsTip(), on, [](bool value) {
      networkSettingProvider().updateState([value](NetworkProps p) {
        p.appendSystemDns = value;
        return p;
      });
    });
  });
}

// The control API switch; while open, the API's secret is shown for copying.
QWidget* externalControllerItem() {
  // The selector returns both the status and the secret, so the row depends on the two together;
  // with the status alone, a new secret would not count as a change of the selected value.
  return patchRow(
      [](const KarvoConfig& c) { return std::pair(c.externalController, c.secret); },
      [](const std::pair<ExternalControllerStatus, std::optional<QString>>& state) {
        const auto l10n = AppLocalizations::current();
        const bool open = state.first == ExternalControllerStatus::open;
        QWidget* subtitle = ListItem::subtitleText(l10n.externalControllerDesc());
        // The secret shows only while the API is open and a secret exists; in the other cases the
        // subtitle stays the plain description.
        if (open && state.second) {
          const QString secret = *state.second;
          auto* value = new ThemedLabel(secret, ThemeText{.role = TextRole::bodySmall, .color = &ColorScheme::primary, .mono = true});
          value->setObjectName(QStringLiteral("controllerSecret"));
          value->setTextInteractionFlags(Qt::TextSelectableByMouse);
          auto* copy = new IconButton(QStringLiteral("content_copy"));
          copy->setToolTip(l10n.copy());
          // The handler keeps its own copy of the secret, so it puts on the clipboard the same
          // text that the label beside it shows.
          QObject::connect(copy, &QAbstractButton::clicked, copy, [secret] { QGuiApplication::clipboard()->setText(secret); });
          // The description made above becomes the first line of a column, with the secret and its
          // copy button below it. The label takes the spare width, so the button sits at the end.
          subtitle = Column{subtitle, Row{Spacing{screens::kSecretGap}, Item{value, 1}, copy}}.widget();
        }
        return ListItem::Options{.leading = icon("api"),
                                 .title = ListItem::text(l10n.externalController()),
                                 .subtitle = subtitle,
                                 .delegate = SwitchDelegate{.value = open, .onChanged = [](bool value) {
                                                              // Writes the status alone; the secret is not touched
                                                              // here.
                                                              updatePatch([value](KarvoConfig& c) {
                                                                c.externalController = value ? ExternalControllerStatus::open
                                                                                             : ExternalControllerStatus::close;
                                                              });
                                                            }}};
      });
}

}  // namespace

const QStringList& userAgentPresets() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const QStringList presets{QStringLiteral("karvo-verge/v2.4.2"), QStringLiteral("KarvoforWindows/0.19.23")};
  return presets;
}

std::vector<QWidget*> generalItems() {
  const auto l10n = AppLocalizations::current();
  // Two of the switches stand for enum fields. The process one is on only for
  // FindProcessMode::always, and turning it off writes off, whatever other value was stored
  // before.
  return {
      logLevelItem(),
      uaItem(),
      keepAliveIntervalItem(),
      testUrlItem(),
      portItem(),
      hostsItem(),
      patchSwitch("waves", QStringLiteral("IPv6"), l10n.ipv6Desc(), [](const KarvoConfig& c) { return c.ipv6; },
                  [](KarvoConfig& c, bool v) { c.ipv6 = v; }),
      patchSwitch("device_hub", l10n.allowLan(), l10n.allowLanDesc(), [](const KarvoConfig& c) { return c.allowLan; },
                  [](KarvoConfig& c, bool v) { c.allowLan = v; }),
      patchSwitch("compress", l10n.unifiedDelay(), l10n.unifiedDelayDesc(),
                  [](const KarvoConfig& c) { return c.unifiedDelay; }, [](KarvoConfig& c, bool v) { c.unifiedDelay = v; }),
      appendSystemDnsItem(),
      patchSwitch("polymer", l10n.findProcessMode(), l10n.findProcessModeDesc(),
                  [](const KarvoConfig& c) { return c.findProcessMode == FindProcessMode::always; },
                  [](KarvoConfig& c, bool v) { c.findProcessMode = v ? FindProcessMode::always : FindProcessMode::off; }),
      patchSwitch("double_arrow", l10n.tcpConcurrent(), l10n.tcpConcurrentDesc(),
                  [](const KarvoConfig& c) { return c.tcpConcurrent; }, [](KarvoConfig& c, bool v) { c.tcpConcurrent = v; }),
      patchSwitch("memory", l10n.geodataLoader(), l10n.geodataLoaderDesc(),
                  [](const KarvoConfig& c) { return c.geodataLoader == GeodataLoader::memconservative; },
                  [](KarvoConfig& c, bool v) {
                    // The same mapping for the loader: on writes memconservative, off writes
                    // standard.
                    c.geodataLoader = v ? GeodataLoader::memconservative : GeodataLoader::standard;
                  }),
      externalControllerItem(),
  };
}

// The rows are made once, here, so the titles use the language in force when the page is built.
ConfigView::ConfigView(QWidget* parent) : QWidget(parent) {
  Column{new CommonScrollView(Column{generateSection(generalItems()), Stretch{}}.widget())}.attachTo(this);
}
