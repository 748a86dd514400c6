/*
 * Checks the file functions that keep a client's paths within the home directory: deleting,
 * resolving for reading or for a change, preparing the home itself, and atomic writing. The
 * fixture builds a home and an outside folder side by side under one temporary root, joined by two
 * symbolic links, so that a path can look inside while it leads out. The tests then pass paths as
 * text and check both the reported result and what is left on disk.
 */
#include "home_files.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace lumvik {
namespace {

class HomeFilesTest : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so deletions in one test do not reach the next.
  void SetUp() override {
    home_ = root_.path() / "home";
    outside_ = root_.path() / "outside";
    testing::writeFile(home_ / "profiles" / "a.yaml", "a");
    testing::writeFile(home_ / "profiles" / "providers" / "a" / "proxies" / "x.yaml", "x");
    testing::writeFile(home_ / "config.yaml", "c");
    testing::writeFile(outside_ / "secret.txt", "s");
    fs::create_directory_symlink(outside_, home_ / "linked-dir");
    fs::create_symlink(outside_ / "secret.txt", home_ / "linked-file");
  }

  testing::TempDir root_;
  fs::path home_;
  fs::path outside_;
};

TEST_F(HomeFilesTest, DeletesOnlyInsideTheHomeDirectory) {
  struct Case {
    std::string path;
    bool deletes;
    fs::path gone;  // what must be gone afterwards, when it deletes
    const char* fault;
  };
  const std::string home = home_.string();
  const Case cases[] = {
      {home + "/profiles/a.yaml", true, home_ / "profiles" / "a.yaml", "a profile file"},
      {home + "/profiles/providers/a", true, home_ / "profiles" / "providers" / "a", "a provider folder with content"},
      {home + "/profiles/providers/b/", true, {}, "a missing folder with a trailing separator counts as deleted"},
      {home + "/profiles/../config.yaml", true, home_ / "config.yaml", "\"..\" that stays inside"},
      {home, false, {}, "the home directory itself"},
      {home + "/", false, {}, "the home directory with a trailing separator"},
      {home + "/.", false, {}, "the home directory through \".\""},
      {home + "/profiles/../..", false, {}, "the parent through \"..\""},
      {home + "/../outside/secret.txt", false, {}, "a file outside through \"..\""},
      {outside_.string() + "/secret.txt", false, {}, "a file outside"},
      {"/", false, {}, "the root"},
      {"profiles/a.yaml", false, {}, "a relative path"},
      {"", false, {}, "an empty path"},
      {home + "/linked-dir/secret.txt", false, {}, "a file outside through a linked folder"},
      {home + "/linked-dir/", true, home_ / "linked-dir", "a linked folder: the link goes, its target stays"},
  };
  // The cases run in order on one tree and deletions add up, so a new row must not need a file
  // that an earlier row has removed.
  for (const auto& c : cases) {
    const std::string message = deleteInsideHome(home_, c.path);
    // An empty message means success, so a refusal must come with some text.
    EXPECT_EQ(message.empty(), c.deletes) << c.fault << ": " << message;
    // The row for the missing folder sets no path here, as there was nothing to remove.
    if (c.deletes && !c.gone.empty()) {
      // exists() follows links, but the target is still there, so false for linked-dir does mean
      // that the link is gone.
      EXPECT_FALSE(fs::exists(c.gone)) << c.fault;
    }
    EXPECT_TRUE(fs::exists(outside_ / "secret.txt")) << c.fault;
  }
}

TEST_F(HomeFilesTest, DeletingALinkRemovesTheLinkNotItsTarget) {
  EXPECT_EQ(deleteInsideHome(home_, (home_ / "linked-file").string()), "");
  EXPECT_EQ(deleteInsideHome(home_, (home_ / "linked-dir").string()), "");
  // symlink_status looks at the link itself; a plain exists() would follow it and report on the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / "linked-file")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / "linked-dir")));
  EXPECT_EQ(testing::readFile(outside_ / "secret.txt"), "s");
}

TEST_F(HomeFilesTest, ReadsOnlyInsideTheHomeDirectory) {
  EXPECT_TRUE(resolveForReading(home_, (home_ / "config.yaml").string()).path);
  EXPECT_FALSE(resolveForReading(home_, (home_ / "linked-file").string()).path) << "a link to a file outside";
  EXPECT_FALSE(resolveForReading(home_, (home_ / "linked-dir" / "secret.txt").string()).path);
  EXPECT_FALSE(resolveForReading(home_, (outside_ / "secret.txt").string()).path);
  EXPECT_FALSE(resolveForReading(home_, "config.yaml").path) << "a relative path";
}

TEST_F(HomeFilesTest, ResolvesConfiguredPathsAgainstTheHomeDirectory) {
  // The third argument is the folder that a relative path starts from, and the result comes back
  // without the "./".
  EXPECT_EQ(resolveForChange(home_, "./providers/p.yaml", home_).path, home_ / "providers" / "p.yaml");
  EXPECT_FALSE(resolveForChange(home_, "../p.yaml", home_).path);
  EXPECT_FALSE(resolveForChange(home_, "linked-dir/p.yaml", home_).path);
}

TEST(PrepareHome, MakesTheDirectoryAndRefusesTheRoot) {
  testing::TempDir root;
  const PathResult home = prepareHome((root.path() / "a" / "b").string());
  ASSERT_TRUE(home.path) << home.error;
  EXPECT_TRUE(fs::is_directory(*home.path));
  EXPECT_FALSE(prepareHome("/").path);
  EXPECT_FALSE(prepareHome("relative/home").path);
  EXPECT_FALSE(prepareHome("").path);
}

TEST(WriteFileAtomically, ReplacesTheFileAndMakesFolders) {
  testing::TempDir root;
  const fs::path file = root.path() / "x" / "y.yaml";
  ASSERT_EQ(writeFileAtomically(file, "one"), "");
  ASSERT_EQ(writeFileAtomically(file, "two"), "");
  EXPECT_EQ(testing::readFile(file), "two");
  // The distance between the iterators is the number of entries in the folder: 1 is y.yaml alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file left behind";
}

}  // namespace
}  // namespace lumvik
