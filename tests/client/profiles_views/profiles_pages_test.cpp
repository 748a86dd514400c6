// The profiles page's parts without a controller: the grid, the card menu,
// the sorting sheet, the add page's URL check and the edit page's fields.

#include "common/detached.h"
#include "providers/settings_cells.h"
#include "views/profiles/add_profile_view.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/profiles_view.h"
#include "widget_parts/fixture.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/list/list_item.h"

namespace {

// Checks the profile widgets by building them straight from Profile values and calling their
// methods, with no clicks involved. Two plain tests cover pure functions; the rest share a
// fixture, because the sorting sheet writes to the global profiles cell and that list has to be
// put back afterwards. Menu tests compare flattened labels, while the edit page needs a root and a
// settled event loop before its error can be read.
TEST(ProfilesLayout, OneColumnPer280AtLeastOne) {
  // The width is divided by 280 and rounded down, with a floor of one: 559 still gives 1, 560
  // gives 2, and 1000 gives 3 because a fourth column would need 1120.
  for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{0, 1}, {279, 1}, {559, 1}, {560, 2}, {1000, 3}}) {
    EXPECT_EQ(ProfilesLayout::columns(width), columns) << width;
  }
}

TEST(AddProfileView, TheUrlCheckWantsALowerCaseSchemeOfHttpHttpsOrFtp) {
  EXPECT_EQ(profileUrlError(QString()), QStringLiteral("cannot be empty"));
  EXPECT_EQ(profileUrlError(QStringLiteral("HTTP://example.com/sub")), QStringLiteral("must be a url"));
  EXPECT_EQ(profileUrlError(QStringLiteral("example.com")), QStringLiteral("must be a url"));
  EXPECT_EQ(profileUrlError(QStringLiteral("ftp://example.com/sub")), std::nullopt);
  EXPECT_EQ(profileUrlError(QStringLiteral("https://example.com/sub")), std::nullopt);
}

class ProfilesPagesTest : public PartsTest {
 protected:
  // Restores the list that saved_ captured when the fixture object was constructed, which gtest
  // does before SetUp, so profiles stored by a test do not leak into the next one.
  void TearDown() override {
    PartsTest::TearDown();
    profilesProvider().set(saved_);
  }
  // Flattens the menu into one list, with submenu entries indented by two spaces right after their
  // parent, so a single comparison checks order and nesting.
  static std::vector<QString> labels(const std::vector<PopupMenuItemData>& items) {
    std::vector<QString> out;
    for (const auto& item : items) {
      out.push_back(item.label);
      for (const auto& sub : item.subItems) out.push_back(QStringLiteral("  ") + sub.label);
    }
    return out;
  }
  std::vector<Profile> saved_ = profilesProvider().value();
};

TEST_F(ProfilesPagesTest, AFileProfileHasNoSyncAndNoLink) {
  Profile file = Profile::normal(QStringLiteral("local"));
  Profile url = Profile::normal(QStringLiteral("sub"), QStringLiteral("https://example.com/s"));
  ProfileItem fileItem(file, false, {});
  ProfileItem urlItem(url, true, {});
  EXPECT_EQ(labels(fileItem.menuItems()),
            (std::vector<QString>{"Edit", "Preview", "More", "  Override", "  Export file", "Delete"}));
  EXPECT_EQ(labels(urlItem.menuItems()), (std::vector<QString>{"Edit", "Preview", "Sync", "More", "  Override",
                                                               "  Copy link", "  Export file", "Delete"}));
  EXPECT_TRUE(urlItem.menuItems().back().danger);
}

TEST_F(ProfilesPagesTest, TheSortingSheetMovesAWorkingCopyAndStoresItOnConfirm) {
  std::vector<Profile> profiles;
  for (const char* name : {"first", "second", "third"}) {
    Profile p = Profile::normal(QString::fromLatin1(name));
    p.id = QString::fromLatin1(name);
    profiles.push_back(p);
  }
  profilesProvider().set(profiles);
  ReorderableProfilesSheet sheet(profiles, SheetType::sideSheet);
  // The target counts slots before the item is taken out, so 3 in a list of three means past the
  // end: first, second, third becomes second, third, first.
  sheet.reorder(0, 3);
  EXPECT_EQ(profilesProvider().value().front().id, QStringLiteral("first")) << "nothing stored before confirming";
  sheet.confirm();
  std::vector<QString> ids;
  for (const auto& p : profilesProvider().value()) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<QString>{"second", "third", "first"}));
}

TEST_F(ProfilesPagesTest, TheEditPageHidesTheIntervalWithTheSwitchAndRefusesABadOne) {
  Profile url = Profile::normal(QStringLiteral("sub"), QStringLiteral("https://example.com/s"));
  auto* view = new EditProfileView(url);
  setRoot(view);
  ASSERT_NE(view->intervalField(), nullptr);
  EXPECT_TRUE(view->intervalField()->isVisible());
  view->setAutoUpdate(false);
  EXPECT_FALSE(view->intervalField()->isVisible());
  view->setAutoUpdate(true);
  view->intervalField()->setText(QStringLiteral("ten"));
  // The error appears only once the confirm task has run, hence settle() before reading it.
  runDetached(view->handleConfirm(), QStringLiteral("save"));
  settle();
  EXPECT_EQ(view->intervalField()->error(), QStringLiteral("Please input a valid interval time format"));

  EditProfileView file(Profile::normal(QStringLiteral("local")));
  EXPECT_EQ(file.urlField(), nullptr);
  EXPECT_EQ(file.intervalField(), nullptr);
}

}  // namespace
