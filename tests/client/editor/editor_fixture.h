#pragma once

// The editor's page tests: a page pushed over the shown navigator and waited
// for until its text is shown.

#include <QTest>
#include <QWidget>
#include <utility>

#include "common/detached.h"
#include "pages/editor/editor_page.h"
#include "widgets/popup/common_popup.h"
#include "widget_parts/fixture.h"

class EditorPartsTest : public PartsTest {
 protected:
  // The page of `options`, pushed over a blank root, once its text is shown.
  EditorPage* open(EditorPage::Options options) {
    setRoot(new QWidget());
    auto* page = new EditorPage(std::move(options));
    runDetached(navigator->push<bool>(page), QStringLiteral("editor"));
    settle();
    if (!page->editor()) ADD_FAILURE() << "the editor module is not built beside the tests";
    // A long text is encoded and laid out away from the window first.
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->opened().isFinished(); }, 60000)) << "the text never came";
    return page;
  }

  // Opens the page's ⋮ menu; none when it did not open.
  CommonPopupMenu* openMenu(EditorPage* page) {
    auto* box = qobject_cast<CommonPopupBox*>(page->menuButton());
    if (!box) return nullptr;
    click(box->target());
    settle();
    return qobject_cast<CommonPopupMenu*>(box->popup());
  }
};
