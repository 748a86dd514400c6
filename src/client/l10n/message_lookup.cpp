#include "l10n/message_lookup.h"

#include <QDebug>
#include <QFile>
#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "base/json_io.h"

namespace {

constexpr QLatin1StringView kArgument("{0}");
constexpr qsizetype kTableCount = 4;

QString textOf(const Json& value, const std::string& where) {
  if (!value.is_string())
    throw MessageTableError(where + ": expected a text, got " + jsonio::kindName(value));
  return QString::fromStdString(value.get<std::string>());
}

PluralForms pluralFormsOf(const Json& value, const std::string& key) {
  PluralForms forms;
  bool hasOther = false;
  for (const auto& [name, form] : value.items()) {
    const std::string where = key + "." + name;
    if (name == "zero") {
      forms.zero = textOf(form, where);
    } else if (name == "one") {
      forms.one = textOf(form, where);
    } else if (name == "two") {
      forms.two = textOf(form, where);
    } else if (name == "few") {
      forms.few = textOf(form, where);
    } else if (name == "many") {
      forms.many = textOf(form, where);
    } else if (name == "other") {
      forms.other = textOf(form, where);
      hasOther = true;
    } else {
      throw MessageTableError(where + ": unknown plural form");
    }
  }
  if (!hasOther) throw MessageTableError(key + ": plural forms lack \"other\"");
  return forms;
}

// The pattern with its "{0}" replaced by `value`, which is inserted as it is.
QString filled(const QString& pattern, const QString& value) {
  return QString(pattern).replace(kArgument, value);
}

Message messageOf(const Json& value, const std::string& key) {
  if (value.is_object())
    return {.kind = Message::Kind::Plural, .text = {}, .forms = pluralFormsOf(value, key)};
  QString text = textOf(value, key);
  const auto kind = text.contains(kArgument) ? Message::Kind::Argument : Message::Kind::Plain;
  return {.kind = kind, .text = std::move(text), .forms = {}};
}

}  // namespace

QString Message::format(const QString& argument) const {
  switch (kind) {
    case Kind::Plain:
      return text;
    case Kind::Argument:
      return filled(text, argument);
    case Kind::Plural:
      break;
  }
  return filled(forms.other, argument);
}

QString Message::formatCount(qint64 count, QStringView pluralLocale) const {
  const QString digits = QString::number(count);
  switch (kind) {
    case Kind::Plain:
      return text;
    case Kind::Argument:
      return filled(text, digits);
    case Kind::Plural:
      break;
  }
  return filled(choosePluralForm(forms, count, pluralLocale), digits);
}

const QStringList& MessageLookup::availableLocales() {
  static const QStringList kLocales{QStringLiteral("en"), QStringLiteral("ja"),
                                    QStringLiteral("ru"), QStringLiteral("zh_CN")};
  return kLocales;
}

const MessageLookup* MessageLookup::findExact(QStringView localeName) {
  const qsizetype index = availableLocales().indexOf(localeName);
  return index < 0 ? nullptr : &builtIn(index);
}

const MessageLookup& MessageLookup::builtIn(qsizetype index) {
  static std::array<std::once_flag, kTableCount> once;
  static std::array<std::optional<MessageLookup>, kTableCount> tables;
  std::call_once(once.at(index), [index] {
    const QString& name = availableLocales().at(index);
    try {
      tables.at(index) = fromJson(name, dataFile(name));
    } catch (const MessageTableError& e) {
      qCritical().noquote() << "Message table" << name << "is unreadable:" << e.what();
      MessageLookup empty;
      empty.localeName_ = name;
      tables.at(index) = std::move(empty);
    }
  });
  return *tables.at(index);
}

MessageLookup MessageLookup::fromJson(const QString& localeName, const QByteArray& json) {
  Json document;
  try {
    document = jsonio::parse(std::string_view(json.constData(), json.size()));
  } catch (const JsonReadError& e) {
    throw MessageTableError(e.what());
  }
  if (!document.is_object())
    throw MessageTableError("expected an object of messages, got " + jsonio::kindName(document));
  MessageLookup table;
  table.localeName_ = localeName;
  table.keys_.reserve(static_cast<qsizetype>(document.size()));
  table.messages_.reserve(static_cast<qsizetype>(document.size()));
  for (const auto& [key, value] : document.items()) {
    const QString name = QString::fromStdString(key);
    table.keys_.append(name);
    table.messages_.insert(name, messageOf(value, key));
  }
  return table;
}

QByteArray MessageLookup::dataFile(QStringView localeName) {
  if (!availableLocales().contains(localeName)) return {};
  QFile file(QStringLiteral(":/l10n/%1.json").arg(localeName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

const Message* MessageLookup::message(QStringView key) const {
  const auto it = messages_.constFind(key.toString());
  return it == messages_.constEnd() ? nullptr : &*it;
}
