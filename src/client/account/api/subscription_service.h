#pragma once

// Turns the account's subscription into a client profile: asks the panel for
// the subscription addresses, downloads them all at once, takes the first
// complete download, has the kernel check it, then updates the profile that
// holds the subscription or adds a new one, and reports the client to the panel.

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/request.h"
#include "models/profile.h"

struct SubscribeResult {
  QString subscribeUrl;
  HttpResponse response;
  // The session that asked for it; nothing is stored once that session is gone.
  std::optional<QString> session;
};

struct LatestSubscription {
  QByteArray bytes;
  Profile profile;
};

class SubscriptionService {
 public:
  static constexpr auto kDefaultLabel = "自动订阅";

  static SubscriptionService& instance();

  [[nodiscard]] bool isImporting() const { return isImporting_; }

  // The first complete download of the account's subscription, or none. Never fails.
  [[nodiscard]] QCoro::Task<std::optional<SubscribeResult>> fetchFastestSubscribeUrl();
  // Updates the first profile with a URL that takes the download, else adds a
  // new profile. True when one was updated or added. Never fails.
  [[nodiscard]] QCoro::Task<bool> autoImportSubscription();
  // Replaces the content of the profile that holds the subscription (the first
  // profile with a URL), or adds a new profile when there is none. Never fails.
  [[nodiscard]] QCoro::Task<bool> forceRefreshAndReplaceSubscription();

  [[nodiscard]] QCoro::Task<std::optional<SubscribeResult>> _raceSubscribeUrls(std::vector<QString> addresses);
  [[nodiscard]] QCoro::Task<bool> _importFromResult(SubscribeResult result);
  // The kernel's check of downloaded bytes; a refusal is logged and answers false.
  [[nodiscard]] QCoro::Task<bool> _validated(QByteArray body);
  // Works on the profile as stored when it writes, so edits made meanwhile
  // survive and a profile deleted meanwhile is not brought back.
  [[nodiscard]] QCoro::Task<bool> _updateExistingProfileWithResult(Profile profile, SubscribeResult result);
  QCoro::Task<> _reportClient();

  // The profile with the subscription's label, URL and usage (nothing saved).
  [[nodiscard]] static Profile _withSubscription(Profile profile, const SubscribeResult& result);

 private:
  SubscriptionService() = default;
  bool isImporting_ = false;
};

namespace AccelControllerExt {
// The latest subscription for `profile`: the downloaded bytes and the profile
// with its label, URL and usage refreshed; none when nothing was fetched.
// Throws ProfileValidationError with the kernel's text for a refused download.
QCoro::Task<std::optional<LatestSubscription>> fetchLatestSubscription(Profile profile);
}  // namespace AccelControllerExt
