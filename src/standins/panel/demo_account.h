#pragma once

// The stand-in panel's in-memory accounts: the demo account and any that
// register, with their plan, orders, wallet, invitations and tickets.

#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace panel {

using Json = nlohmann::ordered_json;

inline constexpr auto kDemoEmail = "demo@lumvik.test";
inline constexpr auto kDemoPassword = "demo12345";
inline constexpr auto kGiftCard = "GIFT100";
inline constexpr auto kCoupon = "DEMO10";

struct Order {
  std::string tradeNo;
  int status = 0;  // 0 awaiting payment, 1 being activated, 2 cancelled, 3 completed, 4 offset
  int type = 1;    // 1 new purchase, 2 renewal, 3 upgrade, 4 traffic reset
  long long planId = 0;
  std::string period;
  long long totalAmount = 0;  // cents
  long long createdAt = 0;
};

struct Ticket {
  long long id = 0;
  std::string subject;
  int level = 0;
  int status = 0;  // 0 open, 1 closed
  int replyStatus = 0;
  long long createdAt = 0;
  std::vector<Json> messages;
};

struct Account {
  std::string email;
  std::string password;
  std::string token;      // in the subscription address
  std::string authData;   // the "Authorization" value
  long long balance = 0;  // cents
  long long commissionBalance = 0;
  int autoRenewal = 0;
  long long planId = 0;
  long long expiredAt = 0;
  long long transferEnable = 0;
  long long upload = 0;
  long long download = 0;
  std::vector<Order> orders;
  std::vector<Ticket> tickets;
  std::vector<std::string> inviteCodes;
};

class Accounts {
 public:
  Accounts();

  Account& add(const std::string& email, const std::string& password);
  [[nodiscard]] Account* byEmail(const std::string& email);
  [[nodiscard]] Account* byAuthData(const std::string& authData);
  [[nodiscard]] Account* byToken(const std::string& token);
  // Gives the account a new session.
  void newSession(Account& account);

  struct FoundOrder {
    Account* account = nullptr;
    Order* order = nullptr;
  };
  // The order with `tradeNo` in any account; both null when there is none.
  [[nodiscard]] FoundOrder findOrder(const std::string& tradeNo);
  // Every account, in e-mail order.
  [[nodiscard]] std::vector<Account*> all();

  [[nodiscard]] static Json plans();
  [[nodiscard]] static std::optional<Json> plan(long long id);
  // The price of a plan's period in cents, none when it has no such price.
  [[nodiscard]] static std::optional<long long> price(long long planId, const std::string& period);
  // Activates a paid order.
  static void complete(Account& account, Order& order);
  // Moves an order to `status` (0 to 4); completing it activates it. False for another status.
  static bool setStatus(Account& account, Order& order, int status);

 private:
  std::map<std::string, Account> accounts_;
};

[[nodiscard]] std::string randomHex(int bytes);
[[nodiscard]] long long nowSeconds();

}  // namespace panel
