/*
 * Loads message tables from JSON compiled into the program and fills their patterns with arguments
 * or counts. findExact maps a name to its position in availableLocales, and builtIn loads that
 * position once: dataFile gives the bytes, and fromJson runs them through TableReader, which
 * writes keys and messages directly into the new table. A built-in table is not changed
 * afterwards, so pointers to its messages stay valid for the life of the process. The Message
 * methods then build the final text.
 */
#include "l10n/message_lookup.h"

#include <QDebug>
#include <QFile>
#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json_io.h"

namespace {

constexpr QLatin1StringView kArgument("{0}");
// Must equal the length of availableLocales: builtIn indexes its arrays with at(), which throws
// for a locale beyond this count.
constexpr qsizetype kTableCount = 4;
// About the number of keys of a table, reserved up front.
constexpr std::size_t kExpectedKeys = 512;

// The pattern with its "{0}" replaced by `value`, which is inserted as it is.
QString filled(const QString& pattern, const QString& value) {
  return QString(pattern).replace(kArgument, value);
}

// Reads a data file in one pass straight into a table's keys and messages,
// without a document tree. Faults of content are kept aside and named once the
// whole text has parsed, the first in file order, as a reader of whole
// documents would; a key written twice keeps its first place and its last value.
class TableReader final : public nlohmann::json_sax<Json> {
 public:
  TableReader(QStringList& keys, QHash<QString, Message>& messages) : keys_(keys), messages_(messages) {}

  [[nodiscard]] std::optional<Json::value_t> documentKind() const { return documentKind_; }
  // The fault of the first key in file order whose last value is faulty.
  [[nodiscard]] std::optional<std::string> firstFault() const {
    if (faults_.isEmpty()) return std::nullopt;
    // faults_ is a hash without order, so keys_ supplies the file order.
    for (const QString& key : keys_)
      if (const auto it = faults_.constFind(key); it != faults_.constEnd()) return *it;
    return std::nullopt;
  }

  bool null() override { return scalar(Json::value_t::null); }
  bool boolean(bool) override { return scalar(Json::value_t::boolean); }
  bool number_integer(number_integer_t) override { return scalar(Json::value_t::number_integer); }
  bool number_unsigned(number_unsigned_t) override { return scalar(Json::value_t::number_unsigned); }
  bool number_float(number_float_t, const string_t&) override { return scalar(Json::value_t::number_float); }
  bool binary(binary_t&) override { return scalar(Json::value_t::binary); }

  bool string(string_t& text) override {
    if (depth_ == 0) {
      documentKind_ = Json::value_t::string;
    } else if (inMessages() && depth_ == 1) {
      QString message = QString::fromStdString(text);
      // Only "{0}" makes a message an Argument. A text holding just "{1}" becomes Plain, and
      // format returns it as written.
      const auto kind = message.contains(kArgument) ? Message::Kind::Argument : Message::Kind::Plain;
      setMessage(Message{.kind = kind, .text = std::move(message), .forms = {}});
    } else if (inForms()) {
      formAt(currentForm_).second = std::move(text);
    }
    return true;
  }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      documentKind_ = Json::value_t::object;
      keys_.reserve(kExpectedKeys);
      messages_.reserve(kExpectedKeys);
    } else if (inMessages() && depth_ == 1) {
      // An object as a message's value opens a set of plural forms, collected in forms_ and judged
      // only when it closes. An object deeper down is noted by scalar as a wrong kind of value,
      // and its content is ignored.
      formsOpen_ = true;
      forms_.clear();
    } else {
      scalar(Json::value_t::object);
    }
    ++depth_;
    return true;
  }

  bool key(string_t& name) override {
    if (inMessages() && depth_ == 1) {
      currentKey_ = QString::fromStdString(name);
      const auto known = messages_.size();
      // The pointer holds only until the next insertion into messages_, which happens at the next
      // key; this key's value arrives before that. The grown size tells a new key from a repeated
      // one, which must not enter keys_ twice.
      current_ = &messages_[currentKey_];
      if (messages_.size() != known) keys_.append(currentKey_);
    } else if (inForms()) {
      const auto it = std::find_if(forms_.begin(), forms_.end(), [&name](const Form& f) { return f.first == name; });
      // For a new name this index equals the old size, which is where emplace_back puts the entry.
      // Its null is a placeholder until the value arrives.
      currentForm_ = static_cast<std::size_t>(it - forms_.begin());
      if (it == forms_.end()) forms_.emplace_back(name, Json::value_t::null);
    }
    return true;
  }

  bool end_object() override {
    --depth_;
    // Depth 1 after the decrement means the object stood directly inside the root. The flag is
    // needed too, because a document that is an array of objects also returns to depth 1 here,
    // with no forms to finish.
    if (depth_ == 1 && formsOpen_) {
      formsOpen_ = false;
      finishForms();
    }
    return true;
  }

  // Marks the key or form that holds the array as faulty before going deeper; the elements then
  // arrive at a depth where they are ignored.
  bool start_array(std::size_t) override {
    scalar(Json::value_t::array);
    ++depth_;
    return true;
  }

  bool end_array() override {
    --depth_;
    return true;
  }

  // Returning false makes sax_parse return false; fromJson then parses the text again to word the
  // error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // A plural form's text, or the kind of value written in its place.
  using Form = std::pair<std::string, std::variant<Json::value_t, std::string>>;

  [[nodiscard]] bool inMessages() const { return documentKind_ == Json::value_t::object; }
  [[nodiscard]] bool inForms() const { return formsOpen_ && depth_ == 2; }
  Form& formAt(std::size_t index) { return forms_[index]; }

  // The current key's value; a later value replaces an earlier fault.
  void setMessage(Message message) {
    *current_ = std::move(message);
    if (!faults_.isEmpty()) faults_.remove(currentKey_);
  }
  void setFault(std::string fault) { faults_.insert(currentKey_, std::move(fault)); }

  // A value that is not a text where one belongs (containers say so before their content).
  bool scalar(Json::value_t kind) {
    if (depth_ == 0) {
      documentKind_ = kind;
    } else if (inMessages() && depth_ == 1) {
      setFault(currentKey_.toStdString() + ": expected a text, got " + jsonio::kindName(Json(kind)));
    } else if (inForms()) {
      formAt(currentForm_).second = kind;
    }
    return true;
  }

  // Runs at the closing brace, since "other" may come last and a repeated form may have replaced a
  // faulty value. It stops at the first faulty form, named like "key.few"; without a fault the
  // whole set replaces the key's message.
  void finishForms() {
    const std::string key = currentKey_.toStdString();
    PluralForms forms;
    bool hasOther = false;
    for (auto& [name, value] : forms_) {
      const std::string where = key + "." + name;
      std::optional<QString>* optional = name == "zero"  ? &forms.zero
                                         : name == "one" ? &forms.one
                                         : name == "two" ? &forms.two
                                         : name == "few" ? &forms.few
                                         : name == "many" ? &forms.many
                                                          : nullptr;
      if (!optional && name != "other") return setFault(where + ": unknown plural form");
      if (const auto* kind = std::get_if<Json::value_t>(&value))
        return setFault(where + ": expected a text, got " + jsonio::kindName(Json(*kind)));
      auto text = QString::fromStdString(std::get<std::string>(value));
      if (optional) {
        *optional = std::move(text);
      } else {
        forms.other = std::move(text);
        hasOther = true;
      }
    }
    if (!hasOther) return setFault(key + ": plural forms lack \"other\"");
    setMessage(Message{.kind = Message::Kind::Plural, .text = {}, .forms = std::move(forms)});
  }

  QStringList& keys_;
  QHash<QString, Message>& messages_;
  QHash<QString, std::string> faults_;
  std::optional<Json::value_t> documentKind_;
  // 0 outside the root value, 1 directly inside it, 2 inside a message's own object or array, more
  // inside values nested deeper.
  int depth_ = 0;
  QString currentKey_;
  Message* current_ = nullptr;
  bool formsOpen_ = false;
  std::vector<Form> forms_;
  std::size_t currentForm_ = 0;
};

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
  // A text argument gives no count to choose a form by, so a plural message uses its "other" form.
  return filled(forms.other, argument);
}

QString Message::format(const QStringList& arguments) const {
  const QString& pattern = kind == Kind::Plural ? forms.other : text;
  if (kind == Kind::Plain) return text;
  QString out;
  out.reserve(pattern.size());
  // One pass from left to right writes to a separate string, so inserted arguments are never
  // scanned for places: "{0} {1}" with "{1}" and "x" gives "{1} x".
  qsizetype i = 0;
  while (i < pattern.size()) {
    // "{" digits "}": the place of an argument.
    if (pattern[i] == u'{') {
      // At most two digits are taken. "{12}" ends at its closing brace and means index 12; "{123}"
      // stops before the 3, finds no closing brace there and is copied as plain text.
      qsizetype end = i + 1;
      while (end < pattern.size() && pattern[end].isDigit() && end - i <= 2) ++end;
      if (end > i + 1 && end < pattern.size() && pattern[end] == u'}') {
        const qsizetype index = QStringView(pattern).mid(i + 1, end - i - 1).toInt();
        if (index < arguments.size()) {
          out += arguments[index];
          i = end + 1;
          continue;
        }
      }
    }
    out += pattern[i];
    ++i;
  }
  return out;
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
  // One flag per table lets each load on its first use, and call_once makes threads asking for the
  // same table wait for the one loading it.
  static std::array<std::once_flag, kTableCount> once;
  static std::array<std::optional<MessageLookup>, kTableCount> tables;
  std::call_once(once.at(index), [index] {
    const QString& name = availableLocales().at(index);
    try {
      tables.at(index) = fromJson(name, dataFile(name));
    } catch (const MessageTableError& e) {
      qCritical().noquote() << "Message table" << name << "is unreadable:" << e.what();
      // The empty table still counts as loaded, so the load is not retried and the fault is logged
      // once; findExact returns this table rather than null.
      MessageLookup empty;
      empty.localeName_ = name;
      tables.at(index) = std::move(empty);
    }
  });
  return *tables.at(index);
}

MessageLookup MessageLookup::fromJson(const QString& localeName, const QByteArray& json) {
  MessageLookup table;
  table.localeName_ = localeName;
  // The reader holds references to the table's members and fills them while parsing. When a fault
  // is thrown, the half-filled table is dropped.
  TableReader reader(table.keys_, table.messages_);
  if (!Json::sax_parse(json.constData(), json.constData() + json.size(), &reader)) {
    // A syntax fault, named as every JSON reader of the client names it.
    try {
      static_cast<void>(jsonio::parse(std::string_view(json.constData(), json.size())));
    } catch (const JsonReadError& e) {
      throw MessageTableError(e.what());
    }
    throw MessageTableError("invalid JSON");
  }
  const auto kind = reader.documentKind().value_or(Json::value_t::discarded);
  if (kind != Json::value_t::object)
    throw MessageTableError("expected an object of messages, got " + jsonio::kindName(Json(kind)));
  if (auto fault = reader.firstFault()) throw MessageTableError(*fault);
  return table;
}

QByteArray MessageLookup::dataFile(QStringView localeName) {
  // Only listed names reach the resource path. An unlisted name and a file that does not open both
  // give empty bytes, which fromJson rejects as invalid JSON.
  if (!availableLocales().contains(localeName)) return {};
  QFile file(QStringLiteral(":/l10n/%1.json").arg(localeName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

const Message* MessageLookup::message(QStringView key) const {
  const auto it = messages_.constFind(key.toString());
  return it == messages_.constEnd() ? nullptr : &*it;
}
