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
  // The mark of the account it belongs to (AccountMark), which the profile
  // that takes it carries.
  std::optional<QString> owner;
};

// How an import of the account's subscription ended.
struct SubscriptionImport {
  bool imported = false;
  // The profile that holds the subscription now (when imported).
  std::optional<QString> profileId;
  // Why not, in the words of whoever said it (the panel's message, the
  // download's reason, the kernel's refusal of what came): an outside text for
  // the caller to bound. Empty when nothing said why (no address to download
  // from, the account not known, the session or the profile gone meanwhile).
  QString reason;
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
  // An import runs, or the start-up's is still to come.
  [[nodiscard]] bool importsUnderWay() const { return isImporting() || !startupImport_.isCompleted(); }
  // Completes once no import runs and none is still to come at start-up.
  [[nodiscard]] QCoro::Task<> importsSettled() const;

  // The first complete download of the account's subscription, or none. Never
  // fails. A session stored without its account learns it from the answer
  // (its e-mail, else the session's own mark).
  [[nodiscard]] QCoro::Task<std::optional<SubscribeResult>> fetchFastestSubscribeUrl();
  // Updates the first profile with a URL that takes the download, else adds a
  // new profile: the account's own subscription first, then another
  // account's, then one without a mark. True when one was updated or added.
  // Never fails.
  // One import runs at a time (this or the forced refresh): a call while one
  // of the same session runs waits for it and answers with its result; one of
  // another session (a session that has ended) is never this call's: it ends
  // first (it stores nothing), then this call runs its own.
  [[nodiscard]] QCoro::Task<bool> autoImportSubscription();
  // Replaces the content of the profile that holds the subscription (the first
  // profile with a URL, in the automatic import's order), or adds a new
  // profile when there is none. Never fails.
  // A call while an import runs waits for it as the automatic import does.
  [[nodiscard]] QCoro::Task<bool> forceRefreshAndReplaceSubscription();
  // The forced refresh, with how it ended (a start that needs the account's
  // subscription tells why it did not come).
  [[nodiscard]] QCoro::Task<SubscriptionImport> forceRefreshAndReplace();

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

  // The profile with the subscription's label, URL, usage and account (nothing saved).
  [[nodiscard]] static Profile _withSubscription(Profile profile, const SubscribeResult& result);

 private:
  SubscriptionService();
  // A download of the account's subscription, or why none came.
  struct Fetched {
    std::optional<SubscribeResult> result;
    QString reason;
  };
  [[nodiscard]] QCoro::Task<Fetched> fetchSubscription();
  [[nodiscard]] QCoro::Task<Fetched> raceSubscribeUrls(std::vector<QString> addresses);
  // Empty when the kernel takes the bytes, else its refusal.
  [[nodiscard]] QCoro::Task<QString> refusal(QByteArray body);
  [[nodiscard]] QCoro::Task<SubscriptionImport> updateExisting(Profile profile, SubscribeResult result);
  [[nodiscard]] QCoro::Task<SubscriptionImport> importNew(SubscribeResult result);
  // Runs `import` as the one import under way; a call while one of the same
  // session runs waits for that one's result instead, and a call while one
  // of another session runs waits for it to end and then runs its own.
  [[nodiscard]] QCoro::Task<SubscriptionImport> importAlone(
      QCoro::Task<SubscriptionImport> (SubscriptionService::*import)());
  [[nodiscard]] QCoro::Task<SubscriptionImport> autoImportSteps();
  [[nodiscard]] QCoro::Task<SubscriptionImport> forceRefreshSteps();

  struct Import {
    // The session it runs for.
    std::optional<QString> session;
    Completer<SubscriptionImport> done;
    // Tells this import from a later one.
    quint64 serial = 0;
  };
  // The import under way.
  std::optional<Import> importing_;
  quint64 imports_ = 0;
  Completer<void> startupImport_;
};

namespace AccelControllerExt {
// The latest subscription for `profile`: the downloaded bytes and the profile
// with its label, URL and usage refreshed; none when nothing was fetched.
// Throws ProfileValidationError with the kernel's text for a refused download.
QCoro::Task<std::optional<LatestSubscription>> fetchLatestSubscription(Profile profile);
}  // namespace AccelControllerExt
