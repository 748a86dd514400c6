/*
 * Unit tests for small value records: navigation items, results, hot keys, DAV settings, scripts,
 * form fields, menu items and file details. Records are built directly or read from JSON, then
 * checked through equality, the text form and the JSON they write. Several tests run a table of
 * cases in which one expected string stands for either the text form or the error message, since
 * readText folds both outcomes into one string. The file tests use a real temporary file for
 * reading and a fixed clock for the wording of ages.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "models/copy_with.h"
#include "models/dav.h"
#include "models/field.h"
#include "models/file_info.h"
#include "models/hot_key_action.h"
#include "models/ip_info.h"
#include "models/navigation_item.h"
#include "models/package.h"
#include "models/popup_menu_item_data.h"
#include "models/result.h"
#include "models/script.h"
#include "read_text.h"

namespace {

TEST(CommonRecords, NavigationItemIgnoresPathInEqualityAndHash) {
  const NavigationItem::Builder builder = [](QWidget*) -> QWidget* { return nullptr; };
  const NavigationItem item{QStringLiteral("article"), PageLabel::proxies, std::nullopt, builder, true,
                            std::nullopt, {NavigationItemMode::mobile, NavigationItemMode::desktop}};
  // The copy differs from item in its path alone. The two compare equal, so their hashes must
  // match as well: a hash container would otherwise treat equal items as different keys.
  const auto withPath = copyWith(item, [](NavigationItem& i) { i.path = QStringLiteral("/proxies"); });
  EXPECT_EQ(item, withPath);
  EXPECT_EQ(qHash(item), qHash(withPath));

  // Builders compare by identity: the same code made twice is another builder.
  const auto otherBuilder = copyWith(item, [](NavigationItem& i) {
    i.builder = [](QWidget*) -> QWidget* { return nullptr; };
  });
  EXPECT_NE(item, otherBuilder);
  const auto otherModes = copyWith(item, [](NavigationItem& i) { i.modes = {NavigationItemMode::more}; });
  EXPECT_NE(item, otherModes);
  const auto described = copyWith(item, [](NavigationItem& i) { i.description = QStringLiteral("logsDesc"); });
  EXPECT_NE(item, described);

  // The text form still prints the path that equality leaves out. The builder has no readable
  // value, so it appears as the fixed word Closure.
  EXPECT_EQ(item.toString(),
            "NavigationItem(icon: article, label: PageLabel.proxies, description: null, builder: Closure, "
            "keep: true, path: null, modes: [NavigationItemMode.mobile, NavigationItemMode.desktop])");
}

TEST(CommonRecords, ResultSuccessAndError) {
  const auto empty = Result<QString>::success();
  EXPECT_EQ(empty.type, ResultType::success);
  EXPECT_TRUE(empty.message.isEmpty());
  EXPECT_FALSE(empty.data);

  const auto failed = Result<QString>::error(QStringLiteral("no kernel"));
  EXPECT_TRUE(failed.isError());
  EXPECT_FALSE(failed.data);
  EXPECT_EQ(failed.message, "no kernel");

  EXPECT_EQ(Result<QString>::success(QStringLiteral("x")).toString(),
            "Result<String>(data: x, type: ResultType.success, message: )");
  EXPECT_EQ(failed.toString(), "Result<String>(data: null, type: ResultType.error, message: no kernel)");
  // The payload type is itself optional here, which shows up as the question mark in the printed
  // type name.
  EXPECT_EQ(Result<std::optional<IpInfo>>::success(IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("DE")})
                .toString(),
            "Result<IpInfo?>(data: IpInfo(ip: 1.2.3.4, countryCode: DE), type: ResultType.success, message: )");
  // The extra parentheses keep the comma between the map's template arguments from splitting the
  // macro's arguments.
  EXPECT_EQ((Result<std::map<QString, std::vector<int>>>::success().toString()),
            "Result<Map<String, List<int>>>(data: null, type: ResultType.success, message: )");
  EXPECT_NE(Result<int>::success(1), Result<int>::success(2));
}

TEST(CommonRecords, HotKeyActionJson) {
  struct Case {
    const char* json;
    std::string expected;
  };
  // A real key number is cut, not rounded, so 4.9 reads as 4. Modifiers form a set: the doubled
  // shift collapses into one and alt prints first although it came last in the JSON. An explicit
  // null reads like a missing key for both key and modifiers. Enum names are case-sensitive, so
  // "Shift" is refused, and the message gives its index in the list.
  const Case cases[] = {
      {R"({"action":"view"})", "HotKeyAction(action: HotAction.view, key: null, modifiers: {})"},
      {R"({"action":"tun","key":4.9,"modifiers":["shift","shift","alt"]})",
       "HotKeyAction(action: HotAction.tun, key: 4, modifiers: {KeyboardModifier.alt, KeyboardModifier.shift})"},
      {R"({"action":"mode","key":null,"modifiers":null})", "HotKeyAction(action: HotAction.mode, key: null, modifiers: {})"},
      {R"({"action":"jump"})",
       R"(error: action: unknown HotAction value "jump"; supported: "start", "view", "mode", "proxy", "tun")"},
      {R"({"key":4})", "error: action: required key is missing"},
      {R"({"action":"view","modifiers":["Shift"]})",
       R"(error: modifiers: [0]: unknown KeyboardModifier value "Shift"; supported: "alt", "capsLock", "control", "fn", "meta", "shift")"},
  };
  for (const auto& c : cases) EXPECT_EQ(readText<HotKeyAction>(c.json), c.expected) << c.json;

  const HotKeyAction bound{HotAction::proxy, 30, {KeyboardModifier::control, KeyboardModifier::shift}};
  EXPECT_EQ(bound.toJson().dump(), R"({"action":"proxy","key":30,"modifiers":["control","shift"]})");
  EXPECT_EQ(HotKeyAction::fromJson(bound.toJson()), bound);
  // An action without a key still writes both fields, as null and an empty array, so the JSON
  // keeps the same shape.
  const HotKeyAction removed{HotAction::proxy};
  EXPECT_EQ(removed.toJson().dump(), R"({"action":"proxy","key":null,"modifiers":[]})");
}

TEST(CommonRecords, DavDefaultsAndMaskedTextForm) {
  struct Case {
    const char* json;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"uri":"https://dav.example.com/files","user":"u","password":"secret"})",
       "DAV(uri: https://dav.example.com/files, user: u, password: ********, fileName: backup.zip)"},
      {R"({"uri":"https://me:pw@dav.example.com/x?token=t","user":"u","password":"p","fileName":"a.zip"})",
       "DAV(uri: https://dav.example.com/x, user: u, password: ********, fileName: a.zip)"},
      {R"({"uri":"https://dav.example.com","user":"u"})", "error: password: required key is missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(readText<DAV>(c.json), c.expected) << c.json;

  // The JSON carries the clear password (the settings store protects it).
  const DAV dav{QStringLiteral("https://dav.example.com"), QStringLiteral("u"), QStringLiteral("secret")};
  EXPECT_EQ(dav.toJson().dump(),
            R"({"uri":"https://dav.example.com","user":"u","password":"secret","fileName":"backup.zip"})");
  EXPECT_EQ(DAV::fromJson(dav.toJson()), dav);
  EXPECT_FALSE(dav.toString().contains(QStringLiteral("secret")));
}

TEST(CommonRecords, Scripts) {
  const auto a = Script::create(QStringLiteral("a"), QStringLiteral("const main = (c) => c;"));
  const auto b = Script::create(QStringLiteral("b"), QString());
  // The 4 that opens the third group and the 8, 9, a or b that opens the fourth mark a random
  // (version 4) UUID. The pattern also demands lower case and no surrounding braces.
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  EXPECT_TRUE(uuid.match(a.id).hasMatch()) << a.id.toStdString();
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(Script::fromJson(a.toJson()), a);
  EXPECT_EQ(readText<Script>(R"({"id":"1","label":"x"})"), "error: content: required key is missing");

  // A script whose id is empty can still be found. The lookup must therefore tell std::nullopt,
  // which finds nothing, from an empty id, which is searched like another id.
  const Script unnamed{QString(), QStringLiteral("empty id"), QString()};
  const std::vector<Script> scripts{a, unnamed, b};
  EXPECT_EQ(ScriptsExt::get(scripts, std::nullopt), std::nullopt);
  EXPECT_EQ(ScriptsExt::get(scripts, QString()), unnamed);
  EXPECT_EQ(ScriptsExt::get(scripts, b.id), b);
  EXPECT_EQ(ScriptsExt::get(scripts, QStringLiteral("missing")), std::nullopt);
}

TEST(CommonRecords, SmallRecords) {
  const Field plain{QStringLiteral("Key"), QStringLiteral("v")};
  EXPECT_EQ(plain.validate(QStringLiteral("anything")), std::nullopt);
  // A validator returns the error text, or std::nullopt when the input is acceptable. A field
  // built without one accepts the input, as plain shows above.
  const Field unique{QStringLiteral("Key"), QString(), [](const QString& text) -> std::optional<QString> {
                       if (text == QStringLiteral("taken")) return QStringLiteral("exists");
                       return std::nullopt;
                     }};
  EXPECT_EQ(unique.validate(QStringLiteral("taken")), QStringLiteral("exists"));
  EXPECT_EQ(unique.validate(QStringLiteral("free")), std::nullopt);
  // A copy must stay equal to its source even when it carries a validator.
  EXPECT_EQ(unique, Field(unique));
  EXPECT_EQ(plain.toString(), "Field(label: Key, value: v, validator: null)");

  // An item with neither a callback nor sub-items counts as disabled. The parent below has no
  // callback either, but is enabled by having a sub-item, even a disabled one.
  PopupMenuItemData faded{QStringLiteral("Faded")};
  EXPECT_FALSE(faded.isEnabled());
  PopupMenuItemData parent{QStringLiteral("More"), {}, std::nullopt, false, {faded}};
  EXPECT_TRUE(parent.isEnabled());
  int pressed = 0;
  // The callback captures pressed by reference, so the counter has to outlive the menu item.
  PopupMenuItemData remove{QStringLiteral("Delete"), [&] { ++pressed; }, QStringLiteral("delete"), true};
  EXPECT_TRUE(remove.isEnabled());
  remove.onPressed();
  EXPECT_EQ(pressed, 1);

  EXPECT_EQ(Package{}, Package{});
  EXPECT_EQ(Package{}.toString(), "Package()");
}

TEST(CommonRecords, FileInfoFromFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("a.yaml")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("mixed-port: 7890\n");
  // Closing flushes the buffered write. The size and modification time are read afterwards,
  // because before that the bytes might not have reached the disk.
  file.close();
  const QFileInfo on(file.fileName());
  const auto info = FileInfo::fromFile(on);
  // The line holds 16 characters plus the line end. The file was opened without QIODevice::Text,
  // so the line end stays one byte on every platform.
  EXPECT_EQ(info.size, 17);
  EXPECT_EQ(info.lastModified.millisecondsSinceEpoch(), on.lastModified().toMSecsSinceEpoch());
}

TEST(CommonRecords, FileInfoDescription) {
  const auto now = DateTime::parse("2024-05-10T12:00:00").value();
  // One day in microseconds is 86,400,000,000, which does not fit 32 bits. The LL suffix makes the
  // whole product 64-bit from the first factor on.
  constexpr std::int64_t kDay = 24LL * 3600 * 1000 * 1000;
  struct Case {
    std::int64_t size;
    std::int64_t ageMicros;
    const char* expected;
  };
  // Sizes step up at 1024: 1536 / 1024 gives 1.5KB, while 1023 stays in bytes. Ages use the
  // largest whole unit, so 400 days read as 1 year.
  const Case cases[] = {
      {0, 0, "0B  ·  Just now"},
      {1536, 2 * kDay, "1.5KB  ·  2 days ago"},
      {1023, 400 * kDay, "1023B  ·  1 year ago"},
  };
  for (const auto& c : cases) {
    // The age is subtracted from the fixed now, and the same now is passed to desc, so the wording
    // does not depend on when the test runs.
    const FileInfo info{c.size, now.addMicroseconds(-c.ageMicros)};
    EXPECT_EQ(info.desc(now), QString::fromUtf8(c.expected)) << c.size;
  }
}

}  // namespace
