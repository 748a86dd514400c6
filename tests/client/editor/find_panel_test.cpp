// The editor's find panel as the user works it: the menu's Search puts the
// keyboard in the find field; in a long text each key returns before its
// search has ended, the panel counts matches only once they are known and
// never those of a query typed over; an edit while a search runs is searched
// again, and the selection lands on the true match; closing the panel or the
// page while a search runs is safe.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include "editor/editor_fixture.h"
#include "common/detached.h"
#include "pages/editor/editor_page.h"
#include "pages/editor/find_controller.h"
#include "pages/editor/find_panel.h"
#include "widget_parts/fixture.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/popup/common_popup.h"

namespace {

// A few megabytes, each line its own; CJK names and an emoji (two UTF-16
// units, four bytes) make UTF-16 and byte positions differ.
const QString& longText() {
  static const QString text = [] {
    QString made;
    for (int i = 0; made.size() < 2 * 1024 * 1024; ++i) made += QStringLiteral("名前%1: 🙂 value %1\n").arg(i);
    return made;
  }();
  return text;
}

class FindPanelTest : public EditorPartsTest {
 protected:
  EditorPage* open(const QString& content) {
    return EditorPartsTest::open({.title = QStringLiteral("t"),
                                  .content = content,
                                  .languages = {Language::yaml},
                                  .onSave = [](QWidget*, const QString&, const QString&) {}});
  }

  // ⋮ → Search.
  void menuSearch(EditorPage* page) {
    auto* menu = openMenu(page);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items()->shownLabel(0), QStringLiteral("Search"));
    click(menu->items()->rows().front());
    settle();
  }

  static QPlainTextEdit* field(EditorPage* page) { return page->findPanel()->field()->editor(); }
  static QString shown(EditorPage* page) { return page->findPanel()->resultLabel()->text(); }
  // Waits until the panel shows `text` as its count.
  static bool waitForCount(EditorPage* page, const QString& text) {
    return QTest::qWaitFor([page, &text] { return shown(page) == text; }, 60000);
  }
  static QString count(int current, qsizetype of) { return QStringLiteral("%1/%2").arg(current).arg(of); }
};

TEST_F(FindPanelTest, TheMenusSearchPutsTheKeyboardInTheFindField) {
  QApplication::setActiveWindow(navigator.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  EditorPage* page = open(QStringLiteral("x = 1\nx = 2\nx = 3\n"));
  if (!page->editor()) return;
  menuSearch(page);
  FindPanel* panel = page->findPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_TRUE(page->rect().contains(QRect(panel->mapTo(page, QPoint()), panel->size())));
  // Keys typed straight after it reach the field.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x ="));
  EXPECT_EQ(panel->field()->text(), QStringLiteral("x ="));
  EXPECT_TRUE(waitForCount(page, count(1, 3))) << shown(page).toStdString();
  EXPECT_EQ(page->editor()->selectedText(), QStringLiteral("x ="));
}

// Typed key by key into the field: each key returns with no count shown (its
// search runs on), a newer key takes over from a search under way (while the
// text is read, and while it is searched), and the count shown is that of the
// query in the field, never of one typed over.
TEST_F(FindPanelTest, EachKeyReturnsAtOnceAndOnlyTheWholeQuerysCountIsShown) {
  EditorPage* page = open(longText());
  if (!page->editor()) return;
  page->findController()->open();
  settle();
  std::vector<QString> counts;
  QObject::connect(page->findController(), &FindController::changed, page, [&counts, page] { counts.push_back(shown(page)); });
  const auto countOf = [](const QString& query) { return count(1, longText().count(query, Qt::CaseInsensitive)); };
  const QString query = QStringLiteral("value 12");
  QTest::keyClicks(field(page), QStringLiteral("value 1"));
  EXPECT_EQ(shown(page), QString()) << "a count shown before the search has ended";
  QCoreApplication::processEvents();  // the search starts: the text is being read
  QTest::keyClick(field(page), Qt::Key_2);
  ASSERT_TRUE(waitForCount(page, countOf(query))) << shown(page).toStdString();
  QTest::keyClick(field(page), Qt::Key_3);
  QCoreApplication::processEvents();  // "value 123" is being searched, in the text read before
  QTest::keyClick(field(page), Qt::Key_Backspace);
  EXPECT_EQ(shown(page), QString());
  ASSERT_TRUE(waitForCount(page, countOf(query))) << shown(page).toStdString();
  settle();
  for (const QString& seen : counts)
    EXPECT_TRUE(seen.isEmpty() || seen == countOf(query)) << "the count of a query typed over: " << seen.toStdString();
  const int first = static_cast<int>(longText().indexOf(query, 0, Qt::CaseInsensitive));
  EXPECT_EQ(page->editor()->selection(), std::make_pair(first, first + static_cast<int>(query.size())));
}

// Keys typed into the text while its search runs: the search is made again
// on the text as it is, and the count and the selected match are the true
// ones, Enter moving on to the next, past CJK names and emoji.
TEST_F(FindPanelTest, AnEditWhileASearchRunsIsSearchedAgain) {
  EditorPage* page = open(longText());
  if (!page->editor()) return;
  page->findController()->open();
  settle();
  const QString query = QStringLiteral("value 7");
  QTest::keyClicks(field(page), query);
  QWidget* view = page->editor()->widget();
  view->setFocus();
  page->editor()->setSelection(0, 0);
  QTest::keyClicks(view, QStringLiteral("value 7 "));
  const QString now = QStringLiteral("value 7 ") + longText();
  ASSERT_EQ(page->text(), now);
  const auto expected = now.count(query, Qt::CaseInsensitive);
  ASSERT_TRUE(waitForCount(page, count(1, expected))) << shown(page).toStdString();
  EXPECT_EQ(page->editor()->selection(), std::make_pair(0, 7)) << "the match typed at the start";
  field(page)->setFocus();
  QTest::keyClick(field(page), Qt::Key_Return);
  EXPECT_EQ(shown(page), count(2, expected));
  const int second = static_cast<int>(now.indexOf(query, 1, Qt::CaseInsensitive));
  EXPECT_EQ(page->editor()->selection(), std::make_pair(second, second + 7));
  EXPECT_EQ(page->editor()->selectedText(), query);
}

// The panel closed while its search runs stays closed when the search ends,
// and opens again on the same query with its count; the page closed while a
// search runs goes with nothing left to run on it.
TEST_F(FindPanelTest, ClosingThePanelOrThePageWhileASearchRunsIsSafe) {
  EditorPage* page = open(longText());
  if (!page->editor()) return;
  FindController* find = page->findController();
  find->open();
  settle();
  const QString query = QStringLiteral("value 3");
  QTest::keyClicks(field(page), query);
  click(page->findPanel()->closeButton());
  ASSERT_TRUE(find->searching()) << "the search ended before the panel closed";
  ASSERT_TRUE(QTest::qWaitFor([find] { return !find->searching(); }, 60000));
  settle();
  EXPECT_FALSE(page->findPanel()->isVisible()) << "the search's end opened the panel again";
  EXPECT_EQ(page->findPanel()->height(), 0);
  EXPECT_EQ(page->text(), longText());
  menuSearch(page);
  EXPECT_EQ(page->findPanel()->field()->text(), query);
  EXPECT_EQ(shown(page), count(1, longText().count(query, Qt::CaseInsensitive)));

  // A new key, and the page closed at once.
  QTest::keyClick(field(page), Qt::Key_7);
  ASSERT_TRUE(find->searching());
  QPointer<EditorPage> gone(page);
  navigator->pop();
  ASSERT_TRUE(QTest::qWaitFor(
      [&gone] {
        settle(50);
        return !gone && QThreadPool::globalInstance()->activeThreadCount() == 0;
      },
      60000));
  settle();
  EXPECT_EQ(navigator->depth(), 1) << "the page did not close";
}

}  // namespace
