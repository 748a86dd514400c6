/*
 * Gives each test its own helper process: SetUp launches it and TearDown destroys the owner, which
 * stops the process. Requests and log reads both go over HTTP to the loopback port that the launch
 * chose, so the tests see the helper as a client would.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "helper_process.h"
#include "process/program_file.h"
#include "raw_http.h"

namespace lumvik::test {

inline constexpr int kWaitMs = 20000;
inline constexpr std::string_view kTextPlainUtf8 = "text/plain; charset=utf-8";

// A test helper run as a service, with the test kernel's digest and this test binary as the
// allowed caller.
class HelperTest : public testing::Test {
 protected:
  void SetUp() override {
    HelperProcess::Options options;
    options.binary = SERVICE_TEST_HELPER;
    helper_ = std::make_unique<HelperProcess>(options);
  }
  void TearDown() override { helper_.reset(); }

  [[nodiscard]] uint16_t port() const { return helper_->port(); }
  [[nodiscard]] static std::string kernel() { return SERVICE_TEST_KERNEL; }
  [[nodiscard]] static std::string digest() { return fileSha256(SERVICE_TEST_KERNEL); }

  [[nodiscard]] std::optional<Reply> start(const std::string& arg, const std::string& path = kernel()) const {
    return send(port(), "POST", "/start", startBody(path, arg), "application/json");
  }
  [[nodiscard]] std::string logs() const {
    const auto reply = send(port(), "GET", "/logs");
    // A marker text replaces a missing reply, so a lost connection cannot pass for an empty log.
    return reply ? reply->body : "<no reply>";
  }
  // Polls GET /logs until it equals `expected`.
  [[nodiscard]] bool waitForLogs(const std::string& expected) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      // The whole log must match, so an extra or missing line keeps the poll going until the time
      // is up.
      if (logs() == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::unique_ptr<HelperProcess> helper_;
};

}  // namespace lumvik::test
