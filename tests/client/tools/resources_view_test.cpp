/*
 * Edits geo file addresses through the resources page and checks both the stored configuration and
 * the row on screen. edit() carries the whole path: it finds the row by its label, clicks the Edit
 * chip, fills the dialog's field, submits, and returns once the navigator is back at depth 1. The
 * tests then compare the provider's value with a copy taken earlier, or check that the same
 * widgets are still alive and focused.
 */
#include "views/resources/resources_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "models/karvo_config.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "tools/settle.h"
#include "widgets/icons/common_chip.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/navigator.h"

namespace {

class ResourcesViewTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    navigator_.resize(600, 900);
    navigator_.setRoot(new ResourcesView());
    navigator_.show();
  }

  // Presses a row's Edit chip as a user would, types the address and submits it.
  void edit(const QString& label, const QString& url) {
    GeoDataListItem* item = nullptr;
    for (auto* row : navigator_.findChildren<GeoDataListItem*>())
      if (row->item().label == label) item = row;
    ASSERT_NE(item, nullptr) << label.toStdString();
    CommonChip* chip = nullptr;
    for (auto* c : item->findChildren<CommonChip*>())
      if (c->label() == QStringLiteral("Edit") && c->isVisible()) chip = c;
    ASSERT_NE(chip, nullptr);
    // Clicks the centre of the chip's own target rectangle, which need not be the centre of the
    // widget.
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->targetRect().center());
    ASSERT_TRUE(settle([&] { return navigator_.findChild<OutlinedTextField*>(QStringLiteral("geoUrlField")); }));
    auto* field = navigator_.findChild<OutlinedTextField*>(QStringLiteral("geoUrlField"));
    // Replaces the whole text, so nothing of the old address remains in front of the new one.
    field->setText(url);
    auto* submit = navigator_.findChild<QAbstractButton*>(QStringLiteral("geoUrlSubmit"));
    ASSERT_NE(submit, nullptr);
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return navigator_.depth() == 1; }));
  }

  Navigator navigator_;
};

// Each geo file's address is edited on its row; the other three stay.
TEST_F(ResourcesViewTest, AGeoAddressIsEditedOnItsRow) {
  // Held by value, so the edit below cannot alter it and the other three addresses have something
  // to be compared with.
  const GeoXUrl before = patchKarvoConfigProvider().value().geoXUrl;
  edit(QStringLiteral("GEOSITE"), QStringLiteral("https://geo.example/site.dat"));
  const GeoXUrl after = patchKarvoConfigProvider().value().geoXUrl;
  EXPECT_EQ(geoUrlOf(after, QStringLiteral("geosite")), "https://geo.example/site.dat");
  for (const char* key : {"geoip", "mmdb", "asn"})
    EXPECT_EQ(geoUrlOf(after, QString::fromLatin1(key)), geoUrlOf(before, QString::fromLatin1(key))) << key;
  ASSERT_TRUE(settle([&] {
    for (auto* label : navigator_.findChildren<QLabel*>())
      if (label->isVisible() && label->text() == QStringLiteral("https://geo.example/site.dat")) return true;
    return false;
  })) << "the row shows the new address";
}

// A new address changes the row's text in place: the row and its chips stay,
// and the keyboard is back on the Edit chip it left for the dialog.
TEST_F(ResourcesViewTest, AnEditedAddressUpdatesItsRowInPlace) {
  // A widget has the focus only while its window is active, so without this step the hasFocus()
  // checks below would fail whatever the page does.
  QApplication::setActiveWindow(&navigator_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator_));
  GeoDataListItem* item = nullptr;
  for (auto* row : navigator_.findChildren<GeoDataListItem*>())
    if (row->item().label == QStringLiteral("GEOIP")) item = row;
  ASSERT_NE(item, nullptr);
  // QPointer turns null when its widget is deleted, which lets the test notice a rebuilt row
  // without touching a dead pointer.
  QPointer<ListItem> row(item->findChild<ListItem*>());
  ASSERT_NE(row, nullptr);
  QPointer<CommonChip> editChip;
  for (auto* c : item->findChildren<CommonChip*>())
    if (c->label() == QStringLiteral("Edit")) editChip = c;
  ASSERT_NE(editChip, nullptr);
  editChip->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(editChip->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  edit(QStringLiteral("GEOIP"), QStringLiteral("https://geo.example/ip.dat"));
  ASSERT_TRUE(row) << "the row was built anew";
  // Being alive is not enough: the old row could linger beside a new one, so the item must still
  // lead to the very same widget.
  EXPECT_EQ(item->findChild<ListItem*>(), row.data());
  ASSERT_TRUE(editChip);
  // Waits, since the focus may return to the chip only after the dialog has left the navigator.
  EXPECT_TRUE(settle([&] { return editChip->hasFocus(); })) << "the keyboard left the Edit chip for " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  bool shown = false;
  // Searches under the original row only, so the new address appearing elsewhere on the page does
  // not count.
  for (auto* label : row->findChildren<QLabel*>()) shown |= label->isVisible() && label->text() == "https://geo.example/ip.dat";
  EXPECT_TRUE(shown) << "the row shows the new address";
}

}  // namespace
