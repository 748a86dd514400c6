/*
 * Checks the rows of the tools page and the start of the loopback tool. The page tests build a
 * ToolsView, change a setting, the locale or the text scale, and read back the titles, labels and
 * heights. The loopback tests set an expected digest, call run() and judge by its outcome, by the
 * file the started process writes and by the notices in the message queue. The digest, the record
 * variable, the locale, the text scale and the clock mode outlive a single test, so each is put
 * back after use.
 */
#include "views/tools/tools_view.h"

#include <gtest/gtest.h>

#include <tuple>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "await_task.h"
#include "common/one_shot_timers.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "state/message_queue.h"
#include "views/tools/loopback_tool.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

// The texts of every label shown under `root`, in order.
QStringList shownTexts(const QWidget* root) {
  QStringList texts;
  // isVisibleTo() asks whether the label would show if root did, so labels in a hidden section are
  // left out.
  for (auto* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root) && !label->text().isEmpty()) texts << label->text();
  return texts;
}

// Takes the first label of the row as its title; a subtitle comes after it. A row without labels
// gives an empty string.
QString rowTitle(ListItem* row) {
  const auto labels = row->findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.first()->text();
}

QStringList titles(const ToolsView& view) {
  QStringList result;
  for (ListItem* row : view.rows()) result << rowTitle(row);
  return result;
}

class ToolsViewTest : public StateTest {};

// The order is part of what is tested, and the locale test picks rows by position: 0 is the theme
// row and 5 is DNS.
const QStringList kSettingTitles{"Theme",   "Hotkey Management", "Loopback unlock tool", "Basic configuration",
                                 "Network", "DNS",               "Added rules",          "Script",
                                 "Application"};

TEST_F(ToolsViewTest, SettingsRowsInOrderAndTheDeveloperRowFollowsDeveloperMode) {
  ToolsView view;
  view.resize(400, 900);
  view.show();
  EXPECT_EQ(titles(view), kSettingTitles);
  for (ListItem* row : view.rows()) EXPECT_TRUE(row->isTappable()) << rowTitle(row).toStdString();
  QStringList texts = shownTexts(&view);
  EXPECT_EQ(texts.first(), "Tools");
  EXPECT_EQ(texts.at(1), "Settings") << "an empty More section shows no header";
  EXPECT_FALSE(texts.contains("More"));
  EXPECT_FALSE(texts.contains("Other"));
  EXPECT_TRUE(texts.contains("Use keyboard to control applications"));

  appSettingProvider().updateState([](AppSettingProps p) {
    p.developerMode = true;
    return p;
  });
  EXPECT_EQ(titles(view), kSettingTitles + QStringList{"Developer mode"});
  texts = shownTexts(&view);
  EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"Other", "Developer mode"})) << "the developer row has no subtitle";

  appSettingProvider().updateState([](AppSettingProps p) {
    p.developerMode = false;
    return p;
  });
  EXPECT_EQ(titles(view), kSettingTitles);
  EXPECT_FALSE(shownTexts(&view).contains("Other"));
}

TEST_F(ToolsViewTest, ALocaleChangeRelabelsEveryRow) {
  ToolsView view;
  view.show();
  // The application loads the new messages before the page hears of the change.
  AppLocalizations::load(AppLocale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")});
  appSettingProvider().updateState([](AppSettingProps p) {
    p.locale = QStringLiteral("zh_CN");
    return p;
  });
  const QStringList chinese = titles(view);
  const QString title = shownTexts(&view).first();
  // The Chinese texts are already copied, so English goes back before the first assertion that
  // could end the test early.
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
  ASSERT_EQ(chinese.size(), kSettingTitles.size());
  EXPECT_EQ(chinese.at(5), "DNS") << "a fixed text";
  EXPECT_EQ(chinese.at(0), "主题");
  EXPECT_EQ(title, "工具");
}

// The loopback tool starts only when its digest is the expected one.
class LoopbackToolTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    // The directory is new for each test, so this file can exist only if the tool was started and
    // wrote it.
    record_ = dir_.filePath(QStringLiteral("started.txt"));
    // A child process inherits the environment, which is how the path reaches the started program.
    qputenv("LUMVIK_LOOPBACK_STANDIN_RECORD", record_.toLocal8Bit());
    // Cleared so that values from the surrounding shell do not carry over into the run.
    qunsetenv("NORVALE_ELEVATION_RUNNER");
    qunsetenv("NORVALE_ELEVATION_CONSENT");
    globalState().setMessageQueue(&queue_);
  }
  void TearDown() override {
    globalState().setMessageQueue(nullptr);
    qunsetenv("LUMVIK_LOOPBACK_STANDIN_RECORD");
    loopback_tool::setExpectedDigest({});
    StateTest::TearDown();
  }

  // Hashes the program beside the test executable at run time, so the tests need no fixed digest
  // and keep working when the tool is rebuilt. The result is 64 lower-case hex digits.
  static QString toolDigest() {
    QFile file(loopback_tool::programPath(QCoreApplication::applicationDirPath()));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
  }

  QTemporaryDir dir_;
  QString record_;
  ManualTimers timers_;
  MessageQueue queue_{timers_};
};

TEST_F(LoopbackToolTest, AMatchingToolStartsElevatedWithoutArguments) {
  // Upper case on purpose: the digest above is lower case, so the comparison must not depend on
  // case.
  loopback_tool::setExpectedDigest(toolDigest().toUpper());
  EXPECT_EQ(awaitTask(loopback_tool::run()), loopback_tool::Outcome::started);
  // The tool runs as a process of its own: wait for what it writes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(record_).size() == qint64(8); }, 30000));
  // The wait was for all 8 bytes, seven letters and a newline, so the file is not read half
  // written. A missing file has size 0 and simply keeps the wait going.
  QFile record(record_);
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  EXPECT_EQ(record.readAll(), "started\n");
  EXPECT_TRUE(queue_.shownMessages().get().empty());
}

TEST_F(LoopbackToolTest, AToolWithAnotherDigestOrNoExpectedDigestIsRefusedWithANotice) {
  const QString digest = toolDigest();
  // Changes only the first digit, to 1 if it was 0 and to 0 otherwise, so the result has the right
  // length and form but never equals the real digest.
  const QString other = QString(digest).replace(0, 1, digest.startsWith('0') ? QStringLiteral("1") : QStringLiteral("0"));
  for (const QString& expected : {other, QString()}) {
    loopback_tool::setExpectedDigest(expected);
    EXPECT_EQ(awaitTask(loopback_tool::run()), loopback_tool::Outcome::refused);
  }
  EXPECT_FALSE(QFile::exists(record_)) << "nothing was started";
  ASSERT_FALSE(queue_.shownMessages().get().empty());
  EXPECT_EQ(queue_.shownMessages().get().front().text,
            AppLocalizations::messageForKey(QStringLiteral("loopbackDigestMismatch")));
}

TEST(LoopbackToolText, TheProgramIsQuotedSoAPathWithBlanksIsOneWord) {
  const QString path = loopback_tool::programPath(QStringLiteral("/opt/Nor vale"));
  EXPECT_EQ(path, "/opt/Nor vale/EnableLoopback");
  EXPECT_EQ(loopback_tool::quotedProgram(path), "\"/opt/Nor vale/EnableLoopback\"");
}

}  // namespace

namespace {

// The heights of the rows' titles and of the rows, as laid out now.
std::vector<std::pair<int, int>> rowHeights(const ToolsView& view) {
  std::vector<std::pair<int, int>> heights;
  for (ListItem* row : view.rows()) {
    const auto labels = row->findChildren<QLabel*>();
    // Pairs the title's height with the row's, because a row may grow while its title keeps the
    // old height. A row without labels counts as 0.
    heights.emplace_back(labels.isEmpty() ? 0 : labels.first()->height(), row->height());
  }
  return heights;
}

// The tools page, pushed as the window pushes it, waits under another page
// while the text scale changes, up or down: shown again, its rows are laid out
// as a page built at the new scale (no title keeps the old height and clips
// its descenders).
TEST_F(ToolsViewTest, APageWaitingInTheStackTakesANewTextScaleAsAFreshBuild) {
  frameClock().setManual(true);
  // A tall window holds every row; a short one scrolls them, so the page's
  // content takes its height from its rows (where the rows kept their old heights).
  for (const auto& [from, to, height] : {std::tuple{1.0, 1.4, 1400}, std::tuple{1.4, 1.0, 1400},
                                         std::tuple{1.0, 1.4, 500}, std::tuple{1.4, 1.0, 500}}) {
    SCOPED_TRACE(testing::Message() << from << " → " << to << " in " << height);
    theme().setTextScale(from);
    Navigator navigator;
    navigator.resize(420, height);
    auto* tools = new ToolsView;
    // A blank root puts the tools page second in the stack, so that it is pushed, covered and
    // uncovered like any other route.
    navigator.setRoot(new QWidget);
    navigator.show();
    navigator.pushRoute(tools, PageTransition::fade);
    // Five steps of 100 give the fade time to end before the next page is pushed.
    for (int i = 0; i < 5; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
    }
    navigator.pushRoute(new QWidget, PageTransition::fade);
    for (int i = 0; i < 5; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
    }
    // The page is covered at this moment, so it has to take the new scale while hidden or when it
    // is shown again.
    theme().setTextScale(to);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    navigator.pop();
    for (int i = 0; i < 5; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(tools->isVisible());
    // The yardstick is a page built after the change, at the same window size, so no heights need
    // to be written into the test.
    Navigator fresh;
    fresh.resize(420, height);
    auto* built = new ToolsView;
    fresh.setRoot(built);
    fresh.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(rowHeights(*tools), rowHeights(*built));
    for (ListItem* row : tools->rows()) {
      const auto labels = row->findChildren<QLabel*>();
      for (QLabel* label : labels) {
        if (!label->isVisible()) continue;
        // Checked apart from the comparison, since two pages that clip their text alike would
        // still have equal heights.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
      }
    }
  }
  theme().setTextScale(1.0);
  frameClock().setManual(false);
}

}  // namespace
