/*
 * Checks the texts the app shows in English, Japanese, Russian and Chinese: plain getters, keys
 * looked up at run time, sentences with an argument and counts with their plural forms. Loading a
 * locale makes it the current one for the whole process and registers its table in the shared
 * catalog; the tests then read through the returned object, through static calls or from the
 * tables themselves. As that state outlives a test, one that reads the current texts loads its
 * locale first. The last test follows a language change to a widget.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "l10n/app_localization_delegate.h"
#include "l10n/count_texts.h"
#include "l10n/message_catalog.h"
#include "l10n/message_lookup.h"

namespace {

// A country left out and an empty one are different values: the default leaves the code unset,
// while "" sets it to an empty string, which the name test below uses as a case of its own.
AppLocale appLocalizationsTestLocale(const char* language, std::optional<QString> country = std::nullopt) {
  return {.languageCode = language, .scriptCode = std::nullopt, .countryCode = country};
}

const AppLocale kEnglish = appLocalizationsTestLocale("en");
const AppLocale kJapanese = appLocalizationsTestLocale("ja");
const AppLocale kRussian = appLocalizationsTestLocale("ru");
// Chinese needs its country here, since its table is named zh_CN and "zh" alone finds no table.
const AppLocale kChinese = appLocalizationsTestLocale("zh", "CN");

// Called for its side effect as often as for its result: from here on l is the current locale, and
// objects from earlier calls give its texts too.
AppLocalizations use(const AppLocale& l) {
  return AppLocalizations::load(l);
}

TEST(AppLocalizations, LoadSetsTheCanonicalLocaleName) {
  const struct {
    AppLocale locale;
    const char* name;
  } cases[] = {
      {kEnglish, "en"},
      {kChinese, "zh_CN"},
      {appLocalizationsTestLocale("ja", "JP"), "ja_JP"},
      {appLocalizationsTestLocale("ja", ""), "ja"},  // an empty country code: the language alone
      {appLocalizationsTestLocale("en", "us"), "en_US"},
      {appLocalizationsTestLocale("de", "DE"), "de_DE"},  // unsupported names are set all the same
  };
  for (const auto& c : cases) {
    // The result can be dropped, as the name is read back through a static call; load alone has
    // set it.
    use(c.locale);
    EXPECT_EQ(AppLocalizations::localeName(), c.name);
  }
}

TEST(AppLocalizations, TextsFollowTheLoadedLocale) {
  const struct {
    AppLocale locale;
    const char* proxies;
  } cases[] = {
      {kEnglish, "Proxies"},
      {kChinese, "代理"},
      {appLocalizationsTestLocale("ja", "JP"), "プロキシ"},  // ja_JP finds the Japanese table through its short form
      {appLocalizationsTestLocale("ru", "RU"), "Прокси"},
      {appLocalizationsTestLocale("zh"), "Proxies"},  // "zh" alone matches no table
      {appLocalizationsTestLocale("zh", "TW"), "Proxies"},
      {appLocalizationsTestLocale("de", "DE"), "Proxies"},
  };
  for (const auto& c : cases) {
    const auto l10n = use(c.locale);
    EXPECT_EQ(l10n.proxies(), QString::fromUtf8(c.proxies)) << c.locale.toString().toStdString();
    // Instances are interchangeable: any of them gives the current locale's texts.
    EXPECT_EQ(AppLocalizations::current().proxies(), l10n.proxies());
  }
  // The case above asked for ja_JP, but the table is registered under the name that matched, ja.
  EXPECT_TRUE(MessageCatalog::instance().registeredLocales().contains("ja"));
}

// A key without a text comes back as it was given. A caller that builds a key from parts thus
// shows the raw key, not an empty string, when it gets one wrong.
TEST(AppLocalizations, RunTimeKeys) {
  use(kEnglish);
  EXPECT_EQ(AppLocalizations::messageForKey("global"), "Global");
  EXPECT_EQ(AppLocalizations::messageForKey("action_mode"), "Switch mode");
  EXPECT_EQ(AppLocalizations::messageForKey("tonalSpotScheme"), "TonalSpot");
  EXPECT_EQ(AppLocalizations::messageForKey("noSuchKey"), "noSuchKey");
  use(kJapanese);
  EXPECT_EQ(AppLocalizations::messageForKey("global"), "グローバル");
  EXPECT_EQ(AppLocalizations::messageForKey("noSuchKey"), "noSuchKey");
  // With no table for the locale a run-time key comes out unchanged, getters in English.
  const auto german = use(appLocalizationsTestLocale("de", "DE"));
  EXPECT_EQ(AppLocalizations::messageForKey("action_mode"), "action_mode");
  EXPECT_EQ(german.loading(), "Loading...");
}

// Keys that callers build from enumeration names; a key missing from a table would show raw.
TEST(AppLocalizations, EveryRunTimeKeyHasATextInEveryLocale) {
  const char* keys[] = {
      "action_mode",     "action_proxy",     "action_start",   "action_tun",
      "action_view",     "connectionsDesc",  "contentScheme",  "direct",
      "expand",          "expressiveScheme", "fidelityScheme", "fruitSaladScheme",
      "global",          "list",             "logsDesc",       "min",
      "monochromeScheme", "neutralScheme",   "rainbowScheme",  "requestsDesc",
      "resourcesDesc",   "shrink",           "tab",            "tonalSpotScheme",
      "vibrantScheme",   "rule",             "logs",           "connections",
      "requests",        "resources",
  };
  for (const AppLocale& l : AppLocalizationDelegate::supportedLocales()) {
    use(l);
    for (const char* key : keys) {
      const QString text = AppLocalizations::messageForKey(key);
      EXPECT_FALSE(text.isEmpty()) << l.toString().toStdString() << "." << key;
      // A missing key is returned unchanged, so a text equal to its key is taken as missing. A key
      // whose real text is the same word cannot join the list: "none", "tip", "redo" and "undo"
      // read just so in English and would fail here.
      EXPECT_NE(text, QString(key)) << l.toString().toStdString() << "." << key;
    }
  }
}

TEST(AppLocalizations, LoadingALocaleAgainRegistersNothingNew) {
  use(kRussian);
  // Taken after a first Russian load, so that Russian is in the list whichever tests ran before
  // this one.
  const QStringList before = MessageCatalog::instance().registeredLocales();
  use(kRussian);
  use(appLocalizationsTestLocale("ru", "RU"));
  // Both ru and ru_RU lead to the one Russian table, so the second name adds no entry. The whole
  // list is compared with its earlier self, since other tests may have put further locales in it.
  EXPECT_EQ(MessageCatalog::instance().registeredLocales(), before);
}

// In English 1 alone takes the singular. 21 ends in 1 and still gives "21 days ago", and 0 and -2
// take the plural as well.
TEST(AppLocalizations, EnglishPluralMessages) {
  const auto l10n = use(kEnglish);
  EXPECT_EQ(l10n.minutesAgo(1), "1 minute ago");
  EXPECT_EQ(l10n.minutesAgo(0), "0 minutes ago");
  EXPECT_EQ(l10n.minutesAgo(2), "2 minutes ago");
  for (const qint64 n : {0, 2, 21, 365})
    EXPECT_EQ(l10n.daysAgo(n), QString::number(n) + " days ago");
  EXPECT_EQ(l10n.daysAgo(1), "1 day ago");
  EXPECT_EQ(l10n.hoursAgo(1), "1 hour ago");
  EXPECT_EQ(l10n.monthsAgo(3), "3 months ago");
  EXPECT_EQ(l10n.yearsAgo(1), "1 year ago");
  EXPECT_EQ(l10n.yearsAgo(-2), "-2 years ago");
  EXPECT_EQ(l10n.daysAgo(1234567), "1234567 days ago");  // no digit grouping
}

// Methods that take a count or an argument fall back to English just as the getters do, and the
// count goes by the English rule: with 21 the word is "days".
TEST(AppLocalizations, EnglishFormsInALocaleWithoutTable) {
  const auto l10n = use(appLocalizationsTestLocale("de", "DE"));
  EXPECT_EQ(l10n.daysAgo(1), "1 day ago");
  EXPECT_EQ(l10n.daysAgo(21), "21 days ago");
  EXPECT_EQ(l10n.emptyTip("Port"), "Port cannot be empty");
}

// The last digits choose the form. 1, 21 and 101 end in 1 and take the first; 2, 3, 4, 22 and 24
// end in 2 to 4 and take the second; 5, 20, 25 and 0 take the third. The last two digits go before
// the last one: 11, 12, 14 and 111 end in 11 to 14, so they take the third form too, though their
// last digits alone would ask for the first or second.
TEST(AppLocalizations, RussianPluralMessages) {
  const auto l10n = use(kRussian);
  const struct {
    std::initializer_list<qint64> counts;
    const char* unit;
  } cases[] = {
      {{1, 21, 101}, " день назад"},
      {{2, 3, 4, 22, 24}, " дня назад"},
      {{5, 11, 12, 14, 20, 25, 111, 0}, " дней назад"},
  };
  for (const auto& c : cases)
    for (const qint64 n : c.counts)
      EXPECT_EQ(l10n.daysAgo(n), QString::number(n) + QString::fromUtf8(c.unit)) << n;
  // 12 takes the third form here as well, so the exception for 11 to 14 holds for months as it
  // does for days.
  EXPECT_EQ(l10n.monthsAgo(12), "12 месяцев назад");
  EXPECT_EQ(l10n.hoursAgo(1), "1 час назад");
  EXPECT_EQ(l10n.hoursAgo(3), "3 часа назад");
  EXPECT_EQ(l10n.minutesAgo(21), "21 минута назад");
  EXPECT_EQ(l10n.minutesAgo(7), "7 минут назад");
  EXPECT_EQ(l10n.yearsAgo(2), "2 года назад");
  EXPECT_EQ(l10n.yearsAgo(5), "5 лет назад");
}

// The count changes the number and nothing else. The spacing belongs to the text and differs:
// Japanese joins number and unit ("3日前"), Chinese puts a space between them ("3 天前").
TEST(AppLocalizations, JapaneseAndChineseCountsHaveOneForm) {
  auto l10n = use(kJapanese);
  EXPECT_EQ(l10n.daysAgo(3), "3日前");
  EXPECT_EQ(l10n.daysAgo(1), "1日前");
  EXPECT_EQ(l10n.monthsAgo(2), "2ヶ月前");
  l10n = use(kChinese);
  EXPECT_EQ(l10n.daysAgo(3), "3 天前");
  EXPECT_EQ(l10n.daysAgo(1), "1 天前");
  EXPECT_EQ(l10n.minutesAgo(5), "5 分钟前");
}

// A unit after a number takes the form the number asks for in the language
// ("1 секунда", "2 секунды", "30 секунд"), never one form for every count.
TEST(AppLocalizations, UnitsAfterACountTakeTheLanguagesPluralForm) {
  // The entries text holds the number and its word together, while the seconds text is the word
  // alone, for a place where the number stands apart. Russian again has three forms: 21 goes with
  // 1, 24 with 3, and 11 and 30 with 5.
  const struct {
    AppLocale locale;
    qint64 count;
    const char* entries;
    const char* seconds;
  } cases[] = {
      {kEnglish, 1, "1 entry", "Second"},
      {kEnglish, 30, "30 entries", "Seconds"},
      {kRussian, 1, "1 запись", "секунда"},
      {kRussian, 21, "21 запись", "секунда"},
      {kRussian, 3, "3 записи", "секунды"},
      {kRussian, 24, "24 записи", "секунды"},
      {kRussian, 5, "5 записей", "секунд"},
      {kRussian, 11, "11 записей", "секунд"},
      {kRussian, 30, "30 записей", "секунд"},
      {kJapanese, 1, "1 エントリ", "秒"},
      {kJapanese, 30, "30 エントリ", "秒"},
      {kChinese, 1, "1个条目", "秒"},
      {kChinese, 30, "30个条目", "秒"},
  };
  for (const auto& c : cases) {
    use(c.locale);
    // Neither helper is told the locale, so both go by the current one, which has to be set just
    // before.
    EXPECT_EQ(count_texts::entriesCount(c.count), QString::fromUtf8(c.entries));
    EXPECT_EQ(count_texts::secondsUnit(c.count), QString::fromUtf8(c.seconds)) << c.count;
  }
  // Without a whole number (a fraction typed, or nothing yet): the form of a fraction.
  use(kRussian);
  // In Russian a fraction takes the same word as 2 to 4 do, as in "1,5 секунды", not the one that
  // 5 or 30 takes.
  EXPECT_EQ(count_texts::secondsUnit(std::nullopt), QStringLiteral("секунды"));
  use(kEnglish);
  EXPECT_EQ(count_texts::secondsUnit(std::nullopt), QStringLiteral("Seconds"));
  // A whole number is asked for in every language.
  const std::pair<AppLocale, const char*> whole[] = {{kEnglish, "Interval must be a whole number"},
                                                     {kJapanese, "間隔は整数でなければなりません"},
                                                     {kRussian, "Интервал: нужно целое число"},
                                                     {kChinese, "间隔必须为整数"}};
  // The label is passed in already translated, so it must come from the same locale as the
  // sentence; l10n.interval() is read after the switch for that reason.
  for (const auto& [locale, told] : whole) {
    const auto l10n = use(locale);
    EXPECT_EQ(count_texts::wholeNumberTip(l10n.interval()), QString::fromUtf8(told));
  }
  // Without this the Chinese locale, loaded last in the loop, would stay current for whatever runs
  // next.
  use(kEnglish);
}

TEST(AppLocalizations, SentencesWithAnArgument) {
  // The argument goes into the sentence as given and is not inflected, so the caller must bring
  // the right form: the Russian details text gets "запроса", already in the genitive. An empty
  // argument leaves the rest of the sentence untouched, with its leading space in English ("
  // cannot be empty"), while the Chinese nullTip comes down to "暂无".
  const struct {
    AppLocale locale;
    // A pointer to a member function lets one loop run different methods. Only those that take one
    // string and return one fit this type, so texts with a count have tests of their own.
    QString (AppLocalizations::*method)(const QString&) const;
    const char* argument;
    const char* expected;
  } cases[] = {
      {kEnglish, &AppLocalizations::emptyTip, "Port", "Port cannot be empty"},
      {kEnglish, &AppLocalizations::emptyTip, "", " cannot be empty"},
      {kEnglish, &AppLocalizations::urlTip, "", " must be a url"},
      {kEnglish, &AppLocalizations::portTip, "Mixed Port",
       "Mixed Port must be between 1024 and 49151"},
      {kEnglish, &AppLocalizations::deleteTip, "Profile",
       "Are you sure you want to delete the current Profile?"},
      {kEnglish, &AppLocalizations::deleteMultipTip, "Rule",
       "Are you sure you want to delete the selected Rule?"},
      {kEnglish, &AppLocalizations::existsTip, "Name", "Current Name already exists"},
      {kEnglish, &AppLocalizations::nullTip, "Logs", "No Logs yet"},
      {kEnglish, &AppLocalizations::details, "Request", "Request details"},
      {kEnglish, &AppLocalizations::numberTip, "Interval", "Interval must be a number"},
      {kEnglish, &AppLocalizations::emptyTip, "{0}", "{0} cannot be empty"},  // inserted as given
      {kJapanese, &AppLocalizations::portTip, "ポート",
       "ポート は 1024 から 49151 の間でなければなりません"},
      {kJapanese, &AppLocalizations::nullTip, "ログ", "まだログはありません"},
      {kJapanese, &AppLocalizations::deleteTip, "ルール",
       "現在のルールを削除してもよろしいですか？"},
      {kRussian, &AppLocalizations::details, "запроса", "Детали запроса"},
      {kRussian, &AppLocalizations::emptyTip, "", " не может быть пустым"},
      {kRussian, &AppLocalizations::nullTip, "Журналы", "Журналы пока отсутствуют"},
      {kRussian, &AppLocalizations::existsTip, "профиль", "Текущий профиль уже существует"},
      {kChinese, &AppLocalizations::nullTip, "", "暂无"},
      {kChinese, &AppLocalizations::existsTip, "名称", "名称当前已存在"},
      {kChinese, &AppLocalizations::portTip, "端口", "端口 必须在 1024 到 49151 之间"},
      {kEnglish, &AppLocalizations::portInUseTip, "7890", "Port 7890 is already in use by another program"},
      {kChinese, &AppLocalizations::portInUseTip, "7890", "端口 7890 已被其他程序占用"},
      {kChinese, &AppLocalizations::deleteMultipTip, "规则", "确定删除选中的规则吗？"},
      {kEnglish, &AppLocalizations::oneLineTip, "Key", "Key must be on one line"},
      {kChinese, &AppLocalizations::oneLineTip, "键", "键只能为一行"},
      // Agrees with a label of any gender: the field is named, not made the subject.
      {kRussian, &AppLocalizations::oneLineTip, "Ключ", "Поле «Ключ» должно быть в одну строку"},
      {kRussian, &AppLocalizations::oneLineTip, "Значение", "Поле «Значение» должно быть в одну строку"},
  };
  for (const auto& c : cases) {
    const auto l10n = use(c.locale);
    // The parentheses around l10n.*c.method are needed, since a call binds tighter than the .*
    // operator.
    EXPECT_EQ((l10n.*c.method)(QString::fromUtf8(c.argument)), QString::fromUtf8(c.expected))
        << c.expected;
  }
}

TEST(AppLocalizations, TableOnlyMessageWithACount) {
  // selectedCountTitle has no facade method; its table entries take the count as text.
  const struct {
    const char* locale;
    const char* expected;
  } cases[] = {{"en", "3 items have been selected"},
               {"ja", "3 項目が選択されています"},
               {"ru", "Выбрано 3 элементов"},
               {"zh_CN", "已选择 3 项"}};
  // The tables are read by name and no locale is loaded, so formatCount has to be told the locale
  // whose rules it is to use.
  for (const auto& c : cases)
    EXPECT_EQ(MessageLookup::findExact(QString(c.locale))
                  ->message(u"selectedCountTitle")
                  ->formatCount(3, QString(c.locale)),
              QString::fromUtf8(c.expected));
}

// Holds each getter in the header's list against the entry of the current table under its key, in
// every supported locale. A getter tied to a wrong key shows up as soon as the two texts differ in
// one of the languages.
TEST(AppLocalizations, EveryGetterReadsItsOwnKey) {
  for (const AppLocale& l : AppLocalizationDelegate::supportedLocales()) {
    const auto l10n = use(l);
    const MessageLookup* table = MessageCatalog::instance().currentTable();
    // The checks below read through this pointer, so a null one must end the test here.
    ASSERT_NE(table, nullptr);
// The list macro applies this to each of its getter and key pairs, so a pair added there is
// checked without a change here. The key must be a string literal, as QStringLiteral accepts
// nothing else.
#define NORVALE_L10N_CHECK_GETTER(getter, key) \
  EXPECT_EQ(l10n.getter(), table->message(QStringLiteral(key))->text) << key;
    NORVALE_L10N_GETTERS(NORVALE_L10N_CHECK_GETTER)
#undef NORVALE_L10N_CHECK_GETTER
  }
}

// Texts that are fixed as they stand.
TEST(AppLocalizations, FixedTexts) {
  // The match is to the character: the leading space in " Ago" and " entries", the small letters
  // of "tip" and the full-width colon in "Connectivity：" all belong to the text. The Chinese "个条目"
  // has no such space, as the unit follows its number directly.
  const struct {
    const char* locale;
    const char* key;
    const char* text;
  } cases[] = {
      {"en", "loading", "Loading..."},
      {"en", "none", "none"},
      {"en", "noIcon", "None"},
      {"en", "tip", "tip"},
      {"en", "redo", "redo"},
      {"en", "undo", "undo"},
      {"en", "ago", " Ago"},
      {"en", "entries", " entries"},
      {"en", "connectivity", "Connectivity："},
      {"en", "addProfile", "Add profile"},
      {"en", "notSelectedTip", "The current proxy group cannot be selected."},
      {"en", "tunDesc", "only effective in administrator mode"},
      {"en", "checkUpdateError", "The current application is already the latest version"},
      {"en", "checkUpdateFailed", "Update check failed, please try again later"},
      {"en", "dataCollectionContent",
       "This app uses Firebase Crashlytics to collect crash information to improve app stability.\n"
       "The collected data includes device information and crash details, but does not contain "
       "personal sensitive data.\nYou can disable this feature in settings."},
      {"ja", "proxies", "プロキシ"},
      {"ja", "profiles", "プロファイル一覧"},
      {"ja", "rule", "ルール"},
      {"ja", "global", "グローバル"},
      {"ja", "direct", "ダイレクト"},
      {"ja", "systemProxy", "システムプロキシ"},
      {"ja", "tun", "TUN"},
      {"ja", "action_start", "開始/停止"},
      {"ja", "action_view", "表示/非表示"},
      {"ja", "entries", " エントリ"},
      {"ja", "justNow", "たった今"},
      {"ja", "externalControllerDesc", "有効化するとKarvoコアをポート9090で制御可能"},
      {"ja", "en", "英語"},
      {"ja", "ja", "日本語"},
      {"ja", "ru", "ロシア語"},
      {"ja", "zh_CN", "簡体字中国語"},
      {"ru", "proxies", "Прокси"},
      {"ru", "profiles", "Профили"},
      {"ru", "rule", "Правило"},
      {"ru", "global", "Глобальный"},
      {"ru", "direct", "Прямой"},
      {"ru", "systemProxy", "Системный прокси"},
      {"ru", "tun", "TUN"},
      {"ru", "action_start", "Старт/Стоп"},
      {"ru", "action_view", "Показать/Скрыть"},
      {"ru", "entries", " записей"},
      {"ru", "justNow", "Только что"},
      {"ru", "externalControllerDesc",
       "При включении ядро Karvo можно контролировать на порту 9090"},
      {"ru", "en", "Английский"},
      {"ru", "ja", "Японский"},
      {"ru", "ru", "Русский"},
      {"ru", "zh_CN", "Упрощенный китайский"},
      {"zh_CN", "proxies", "代理"},
      {"zh_CN", "profiles", "配置"},
      {"zh_CN", "rule", "规则"},
      {"zh_CN", "global", "全局"},
      {"zh_CN", "direct", "直连"},
      {"zh_CN", "systemProxy", "系统代理"},
      {"zh_CN", "tun", "虚拟网卡"},
      {"zh_CN", "action_start", "启动/停止"},
      {"zh_CN", "action_view", "显示/隐藏"},
      {"zh_CN", "entries", "个条目"},
      {"zh_CN", "justNow", "刚刚"},
      {"zh_CN", "externalControllerDesc", "开启后将可以通过9090端口控制Karvo内核"},
      {"zh_CN", "en", "英语"},
      {"zh_CN", "ja", "日语"},
      {"zh_CN", "ru", "俄语"},
      {"zh_CN", "zh_CN", "中文简体"},
  };
  for (const auto& c : cases) {
    const Message* message = MessageLookup::findExact(QString(c.locale))->message(QString(c.key));
    // The next line reads through the pointer, so a null one has to stop the test and name the
    // row.
    ASSERT_NE(message, nullptr) << c.locale << "." << c.key;
    EXPECT_EQ(message->text, QString::fromUtf8(c.text)) << c.locale << "." << c.key;
  }
}

// The text under checkUpdateError says that the app is already the latest version, whatever its
// name suggests. A check that failed knows nothing of the kind, so its message must differ in
// every language.
TEST(AppLocalizations, FailedUpdateCheckIsNotTheLatestVersionMessage) {
  for (const AppLocale& l : AppLocalizationDelegate::supportedLocales()) {
    const auto l10n = use(l);
    EXPECT_NE(l10n.checkUpdateFailed(), l10n.checkUpdateError()) << l.toString().toStdString();
  }
}

// Counts the LanguageChange events that reach a widget. Each event still goes on to QWidget, so
// that its own handling is not cut off.
class LanguageWatcher : public QWidget {
 public:
  int changes = 0;

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) ++changes;
    QWidget::changeEvent(event);
  }
};

TEST(AppLocalizations, WidgetsHearOfALanguageChange) {
  // The start must be a locale other than Japanese: were Japanese current already, the switch
  // below would change nothing and no event would come.
  use(kEnglish);
  // The watcher has no parent and is not shown, so a hidden top-level widget must hear of the
  // change too.
  LanguageWatcher watcher;
  QCoreApplication::processEvents();
  // Events left over from the English load or from the widget's creation were run just before;
  // from 0 on, the count belongs to the Japanese load alone.
  watcher.changes = 0;

  use(kJapanese);
  // Posted events reach a widget only when the queue is run, and no event loop runs during a test,
  // so it is run by hand before the count is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(watcher.changes, 1);

  use(kJapanese);  // the same locale again changes nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(watcher.changes, 1);
}

}  // namespace
