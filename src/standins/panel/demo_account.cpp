/*
 * Keeps accounts in a map keyed by email, seeded with one demo account that has a plan, a
 * completed order and an answered ticket. Lookups hand out pointers into that map, so callers
 * change accounts and orders in place; std::map keeps account addresses stable, but an Order
 * pointer lasts only until its vector grows. Orders take effect through setStatus() or complete(),
 * which read the fixed plan list to set quota and expiry.
 */
#include "demo_account.h"

#include <QDateTime>
#include <openssl/rand.h>

namespace panel {

namespace {
constexpr long long kGiB = 1LL << 30;
constexpr long long kDay = 86400;
}  // namespace

// Each byte gives two digits, high half first: 0x3f becomes "3f", so 16 bytes make 32 characters.
std::string randomHex(int bytes) {
  std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
  RAND_bytes(raw.data(), bytes);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto byte : raw) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

long long nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

Accounts::Accounts() {
  auto& demo = add(kDemoEmail, kDemoPassword);
  demo.balance = 1990;
  demo.commissionBalance = 1250;
  demo.planId = 1;
  demo.expiredAt = nowSeconds() + 30 * kDay;
  demo.transferEnable = 100 * kGiB;
  demo.upload = 2 * kGiB;
  demo.download = 13 * kGiB;
  demo.inviteCodes = {"DEMOINV1"};
  // Stored as already completed without running complete(), so the quota and expiry set above
  // stand unchanged.
  Order paid;
  paid.tradeNo = "2026120100000001";
  paid.status = 3;
  paid.planId = 1;
  paid.period = "month_price";
  paid.totalAmount = 1990;
  paid.createdAt = nowSeconds() - 2 * kDay;
  demo.orders.push_back(paid);
  Ticket ticket;
  ticket.id = 1;
  ticket.subject = "无法连接";
  ticket.level = 1;
  ticket.replyStatus = 1;
  ticket.createdAt = nowSeconds() - kDay;
  ticket.messages = {Json{{"is_me", true}, {"message", "节点连接不上"}, {"created_at", ticket.createdAt}},
                     Json{{"is_me", false}, {"message", "请更新订阅后重试"}, {"created_at", ticket.createdAt + 600}}};
  demo.tickets.push_back(ticket);
}

// An email already in the map keeps its balance, orders and authData but gets the new password and
// a new token.
Account& Accounts::add(const std::string& email, const std::string& password) {
  auto& account = accounts_[email];
  account.email = email;
  account.password = password;
  account.token = randomHex(16);
  return account;
}

Account* Accounts::byEmail(const std::string& email) {
  const auto found = accounts_.find(email);
  return found == accounts_.end() ? nullptr : &found->second;
}

Account* Accounts::byAuthData(const std::string& authData) {
  // An account without a session has an empty authData, which an empty argument would otherwise
  // match.
  if (authData.empty()) return nullptr;
  for (auto& [email, account] : accounts_)
    if (account.authData == authData) return &account;
  return nullptr;
}

Account* Accounts::byToken(const std::string& token) {
  if (token.empty()) return nullptr;
  for (auto& [email, account] : accounts_)
    if (account.token == token) return &account;
  return nullptr;
}

// Overwrites the previous value, so an account has one session at a time and the older one stops
// matching in byAuthData().
void Accounts::newSession(Account& account) { account.authData = "Bearer " + randomHex(24); }

Accounts::FoundOrder Accounts::findOrder(const std::string& tradeNo) {
  for (auto& [email, account] : accounts_)
    for (auto& order : account.orders)
      if (order.tradeNo == tradeNo) return {&account, &order};
  return {};
}

std::vector<Account*> Accounts::all() {
  std::vector<Account*> out;
  for (auto& [email, account] : accounts_) out.push_back(&account);
  return out;
}

// Quotas here are in GiB, while Account::transferEnable is in bytes. A period that a plan does not
// sell has no key at all, and "content" comes in three shapes: JSON text, a semicolon list and
// HTML.
Json Accounts::plans() {
  return Json::array({
      Json{{"id", 1}, {"name", "标准版"}, {"transfer_enable", 100}, {"show", 1},
           {"content", R"([{"feature":"全球节点","support":true},{"feature":"流媒体解锁","support":true},{"feature":"专线加速","support":false}])"},
           {"month_price", 1990}, {"quarter_price", 5490}, {"year_price", 19900}, {"reset_price", 990}},
      Json{{"id", 2}, {"name", "专业版"}, {"transfer_enable", 500}, {"show", 1},
           {"content", "全球节点;流媒体解锁;专线加速"}, {"month_price", 3990}, {"year_price", 39900}, {"reset_price", 1990}},
      Json{{"id", 3}, {"name", "永久流量包"}, {"transfer_enable", 50}, {"show", 1},
           {"content", "<p>一次购买，永久有效</p>"}, {"onetime_price", 4990}},
  });
}

std::optional<Json> Accounts::plan(long long id) {
  for (const auto& plan : plans())
    if (plan["id"].get<long long>() == id) return plan;
  return std::nullopt;
}

std::optional<long long> Accounts::price(long long planId, const std::string& period) {
  const auto found = plan(planId);
  // Plan 2 has no "quarter_price", so that gives none, while its "year_price" gives 39900.
  if (!found || !found->contains(period) || !(*found)[period].is_number_integer()) return std::nullopt;
  return (*found)[period].get<long long>();
}

// Deposits and traffic resets return early and leave plan and expiry alone. Each call applies the
// order again, so a deposit run twice would be credited twice; setStatus() guards against that.
void Accounts::complete(Account& account, Order& order) {
  order.status = 3;
  if (order.period == "deposit") {
    account.balance += order.totalAmount;
    return;
  }
  if (order.period == "reset_price") {
    account.upload = 0;
    account.download = 0;
    return;
  }
  const auto found = plan(order.planId);
  if (!found) return;
  account.planId = order.planId;
  account.transferEnable = (*found)["transfer_enable"].get<long long>() * kGiB;
  static const std::map<std::string, long long> days{{"month_price", 30}, {"quarter_price", 91},
                                                     {"half_year_price", 182}, {"year_price", 365},
                                                     {"two_year_price", 730}, {"three_year_price", 1095}};
  const auto length = days.find(order.period);
  // Time left is kept: a month bought with 10 days remaining ends 40 days from now, and a lapsed
  // account counts from now. A period without a day count, such as "onetime_price", sets the
  // expiry to 0.
  account.expiredAt = length == days.end() ? 0 : std::max(account.expiredAt, nowSeconds()) + length->second * kDay;
}

bool Accounts::setStatus(Account& account, Order& order, int status) {
  if (status < 0 || status > 4) return false;
  if (status == 3) {
    // Setting 3 on an order that is already completed succeeds without activating it again.
    if (order.status != 3) complete(account, order);
    return true;
  }
  order.status = status;
  return true;
}

}  // namespace panel
