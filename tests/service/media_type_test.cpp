/*
 * Feeds a table of Content-Type values to isJsonContentType and compares each verdict with the
 * expected one, covering letter case, parameters, wildcards, near misses and malformed input.
 */
#include <gtest/gtest.h>

#include "hub/media_type.h"

namespace lumvik {
namespace {

TEST(MediaTypeTest, AcceptsOnlyApplicationJson) {
  struct Case {
    std::string_view value;
    bool json;
  };
  const Case cases[] = {
      {"application/json", true},
      {"Application/JSON", true},
      {"application/json; charset=utf-8", true},
      {"application/json;charset=\"utf-8\"", true},
      {"application/json ; charset=utf-8", true},
      {"text/plain", false},
      {"*/*", false},
      {"application/*", false},
      {"application/vnd.api+json", false},
      {"application/json+x", true},  // the suffix is not part of the subtype
      {"application/jsonx", false},
      {"application", false},
      {"application/", false},
      {"/json", false},
      {"application/json; charset", false},
      {"application/json; charset=\"open", false},
      {"application/json\x01", false},
      {"application/json; a=\xC3\xA9", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // One loop runs the whole table, so the value goes into the message to tell which row failed;
    // EXPECT_EQ lets the remaining rows run after a mismatch.
    EXPECT_EQ(isJsonContentType(c.value), c.json) << c.value;
  }
}

}  // namespace
}  // namespace lumvik
