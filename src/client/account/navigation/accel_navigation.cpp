#include "account/navigation/accel_navigation.h"

#include <QLabel>
#include <map>

#include "account/accel_module.h"

namespace AccelNavigation {

namespace {

// A function-local static exists from its first use, so it can be set even during another file's
// static initialisation.
StandInBuilder& standIn() {
  static StandInBuilder builder;
  return builder;
}

std::map<PageLabel, NavigationItem::Builder>& registered() {
  static std::map<PageLabel, NavigationItem::Builder> builders;
  return builders;
}

QWidget* standInPage(const QString& title, QWidget* parent) {
  QWidget* page = nullptr;
  if (const auto& build = standIn()) {
    page = build(title, parent);
  } else {
    auto* label = new QLabel(title, parent);
    label->setAlignment(Qt::AlignCenter);
    page = label;
  }
  page->setObjectName(title);
  return page;
}

NavigationItem item(const char* icon, PageLabel label, bool keep) {
  NavigationItem it;
  it.icon = QString::fromLatin1(icon);
  it.label = label;
  it.keep = keep;
  it.modes = {NavigationItemMode::mobile, NavigationItemMode::desktop};
  // The registered page is looked up when the page is built.
  it.builder = NavigationItem::Builder([label](QWidget* parent) -> QWidget* {
    // Registering an empty builder leaves an entry in the map, so finding the label is not enough:
    // the builder itself is tested too.
    if (const auto found = registered().find(label); found != registered().end() && found->second)
      return found->second(parent);
    // The qualified name is needed because the captured `label` hides the function.
    return standInPage(AccelNavigation::label(label), parent);
  });
  return it;
}

}  // namespace

// `dashboard` and `home` share one text, so a title does not identify a page.
QString label(PageLabel label) {
  switch (label) {
    case PageLabel::dashboard: return QStringLiteral("仪表盘");
    case PageLabel::proxies: return QStringLiteral("代理");
    case PageLabel::profiles: return QStringLiteral("配置");
    case PageLabel::tools: return QStringLiteral("工具");
    case PageLabel::logs: return QStringLiteral("日志");
    case PageLabel::requests: return QStringLiteral("请求");
    case PageLabel::resources: return QStringLiteral("资源");
    case PageLabel::connections: return QStringLiteral("连接");
    case PageLabel::home: return QStringLiteral("仪表盘");
    case PageLabel::plans: return QStringLiteral("套餐商城");
    case PageLabel::profile: return QStringLiteral("用户中心");
  }
  return {};
}

// The last registration wins, but pages already built are not replaced.
void registerPage(PageLabel label, NavigationItem::Builder builder) { registered()[label] = std::move(builder); }

void setStandInBuilder(StandInBuilder builder) { standIn() = std::move(builder); }

std::vector<NavigationItem> getItems() {
  // One builder per page for the whole process, so two lists compare equal and
  // the shell keeps one instance of each page.
  static const std::vector<NavigationItem> items{item("home", PageLabel::home, false),
                                                 item("shopping_bag", PageLabel::plans, true),
                                                 item("person", PageLabel::profile, true)};
  return items;
}

}  // namespace AccelNavigation
