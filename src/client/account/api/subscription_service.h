#pragma once

// Turns the account's subscription into a client profile: asks the panel for
// the subscription addresses, downloads them all at once, takes the first
// complete download, has the kernel check it, then updates the profile that
// holds the subscription or adds a new one, and reports the client to the panel.

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/completer.h"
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

  [[nodiscard]] bool isImporting() const { return importing_.has_value(); }

  // The first complete download of the account's subscription, or none. Never fails.
  [[nodiscard]] QCoro::Task<std::optional<SubscribeResult>> fetchFastestSubscribeUrl();
  // Updates the first profile with a URL that takes the download, else adds a
  // new profile. True when one was updated or added. Never fails.
  // One import runs at a time (this or the forced refresh): a call while one
  // runs waits for it and answers with its result.
  [[nodiscard]] QCoro::Task<bool> autoImportSubscription();
  // Replaces the content of the profile that holds the subscription (the first
  // profile with a URL), or adds a new profile when there is none. Never fails.
  // A call while an import runs waits for it and answers with its result.
  [[nodiscard]] QCoro::Task<bool> forceRefreshAndReplaceSubscription();

  // The start-up's import: the account gate, from the moment it is built,
  // reads the stored login and, with one, imports the account's subscription.
  // `expectStartupImport` marks it coming, `startupImportEnded` marks it done
  // (or not to run: nobody signed in, the panel refused the login).
  void expectStartupImport();
  void startupImportEnded();
  // Completes once no start-up import is coming or running.
  [[nodiscard]] QCoro::Task<> startupImportSettled() const;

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
  SubscriptionService();
  // Runs `import` as the one import under way; a call while one runs waits
  // for that one's result instead.
  [[nodiscard]] QCoro::Task<bool> importAlone(QCoro::Task<bool> (SubscriptionService::*import)());
  [[nodiscard]] QCoro::Task<bool> autoImportSteps();
  [[nodiscard]] QCoro::Task<bool> forceRefreshSteps();

  // The result of the import under way.
  std::optional<Completer<bool>> importing_;
  Completer<void> startupImport_;
};

namespace AccelControllerExt {
// The latest subscription for `profile`: the downloaded bytes and the profile
// with its label, URL and usage refreshed; none when nothing was fetched.
// Throws ProfileValidationError with the kernel's text for a refused download.
QCoro::Task<std::optional<LatestSubscription>> fetchLatestSubscription(Profile profile);
}  // namespace AccelControllerExt
