/*
 * Checks the order of steps when a profile is imported by address and by file. The window port is
 * replaced by one that notes the current page and the number of profiles at each pop, since both
 * have changed by the time the import ends. The test then compares these notes with the final
 * state.
 */
#include "controller/profile_operations.h"
#include "controller_ops/ops_fixture.h"
#include "fake_http_server.h"

namespace {

// A window whose page stack records each pop with the page shown then and
// whether the import had stored its profile yet.
class PoppingWindow final : public WindowPort {
 public:
  QCoro::Task<> show() override { co_return; }
  QCoro::Task<> hide() override { co_return; }
  QCoro::Task<std::optional<bool>> isVisible() override { co_return true; }
  [[nodiscard]] bool isResumed() const override { return true; }
  void exitProcess(int) override {}
  void popToFirstRoute() override {
    pops.push_back({globalState().appState.pageLabel, profilesProvider().value().size()});
  }

  struct Pop {
    PageLabel page;
    std::size_t profiles;
  };
  std::vector<Pop> pops;
};

TEST_F(OpsE2E, AnImportPopsThePageStackBeforeItShowsTheProfilesAndStarts) {
  start();
  auto window = std::make_shared<PoppingWindow>();
  controller_->ports().window = window;
  // Starting away from the profiles page lets the noted page tell a pop before the switch from one
  // after it.
  currentPageLabelProvider().set(PageLabel::tools);
  fake::HttpServer host([](const fake::Request&) { return fake::Response{200, {}, kProfileYaml}; });
  ProfileOperations profiles(*controller_);

  awaitTask(profiles.addProfileFormURL(host.url(QStringLiteral("/sub")).toString()));
  ASSERT_EQ(window->pops.size(), 1U);
  EXPECT_EQ(window->pops[0].page, PageLabel::tools) << "the pop comes before the page switch";
  // Only p1 is stored at the pop; the import makes it two.
  EXPECT_EQ(window->pops[0].profiles, 1U) << "the pop comes before the download";
  EXPECT_EQ(globalState().appState.pageLabel, PageLabel::profiles);
  EXPECT_EQ(profilesProvider().value().size(), 2U);

  // A cancelled file dialog leaves the pages as they are; a picked file pops first.
  currentPageLabelProvider().set(PageLabel::tools);
  awaitTask(profiles.addProfileFormFile());
  // No path has been put in the dialog's answers yet, so this call counts as cancelled.
  EXPECT_EQ(window->pops.size(), 1U);
  const QString path = home_.filePath(QStringLiteral("Office.yaml"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kProfileYaml);
  file.close();
  answers->open = path;
  awaitTask(profiles.addProfileFormFile());
  ASSERT_EQ(window->pops.size(), 2U);
  EXPECT_EQ(window->pops[1].page, PageLabel::tools);
  // p1 and the profile imported by address make two; the picked file becomes the third only after
  // the pop.
  EXPECT_EQ(window->pops[1].profiles, 2U);
  EXPECT_EQ(profilesProvider().value().size(), 3U);
}

}  // namespace
