#include <gtest/gtest.h>

#include "base/url_safety.h"

namespace {

struct RedactCase {
  const char* url;
  const char* logged;
};

TEST(UrlSafety, LogFormLosesQueryFragmentAndUserInfo) {
  const RedactCase cases[] = {
      {"https://sub.example.com/api/v1/client/subscribe?token=s3cret", "https://sub.example.com/api/v1/client/subscribe"},
      {"https://user:pass@host.example/path#frag", "https://host.example/path"},
      {"http://127.0.0.1:47890/ping", "http://127.0.0.1:47890/ping"},
      {"karvo://install-config?url=https%3A%2F%2Fx.example%2Fs%3Ftoken%3D1", "karvo://install-config"},
      {"http://[bad", "<invalid url>"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeUrlForLog(QString::fromUtf8(c.url)), QString::fromUtf8(c.logged)) << c.url;
}

TEST(UrlSafety, OnlyHttpAndHttpsAreDownloadable) {
  const std::pair<const char*, bool> cases[] = {
      {"http://a.example/x", true},   {"HTTPS://a.example/x", true}, {"ftp://a.example/x", false},
      {"file:///etc/passwd", false},  {"qrc:/x", false},             {"data:text/plain,hi", false},
      {"javascript:alert(1)", false}, {"https:///nohost", false},    {"", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(isHttpUrl(QString::fromUtf8(url)), ok) << url;
}

}  // namespace
