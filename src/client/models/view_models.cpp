/*
 * Turns state values into text and decides whether a changed SetupState calls for a full set-up.
 * Each toString starts a TextForm with the type's name, adds the fields under their own names in
 * declaration order and ends with str(). These lists are written by hand: a field added to a
 * struct joins a defaulted operator== by itself, but reaches the text only when it is added here
 * too. needSetup compares field by field instead of using operator==, because some differences
 * have no effect under the chosen override kind or DNS switch.
 */
#include "models/view_models.h"

QString GroupsState::toString() const { return TextForm(QStringLiteral("GroupsState")).add("value", value).str(); }

QString NavigationItemsState::toString() const {
  return TextForm(QStringLiteral("NavigationItemsState")).add("value", value).str();
}

QString NavigationState::toString() const {
  return TextForm(QStringLiteral("NavigationState"))
      .add("pageLabel", pageLabel)
      .add("navigationItems", navigationItems)
      .add("viewMode", viewMode)
      .add("locale", locale)
      .add("currentIndex", currentIndex)
      .str();
}

QString MoreToolsSelectorState::toString() const {
  return TextForm(QStringLiteral("MoreToolsSelectorState")).add("navigationItems", navigationItems).str();
}

QString ProxiesListState::toString() const {
  return TextForm(QStringLiteral("ProxiesListState"))
      .add("groups", groups)
      .add("currentUnfoldSet", currentUnfoldSet)
      .add("proxyCardType", proxyCardType)
      .add("columns", columns)
      .str();
}

QString ProxiesTabState::toString() const {
  return TextForm(QStringLiteral("ProxiesTabState"))
      .add("groups", groups)
      .add("currentGroupName", currentGroupName)
      .add("proxyCardType", proxyCardType)
      .add("columns", columns)
      .str();
}

QString ProxiesListHeaderSelectorState::toString() const {
  return TextForm(QStringLiteral("ProxiesListHeaderSelectorState"))
      .add("offset", offset)
      .add("currentIndex", currentIndex)
      .str();
}

QString TrayState::toString() const {
  return TextForm(QStringLiteral("TrayState"))
      .add("mode", mode)
      .add("port", port)
      .add("autoLaunch", autoLaunch)
      .add("systemProxy", systemProxy)
      .add("tunEnable", tunEnable)
      .add("isStart", isStart)
      .add("locale", locale)
      .add("brightness", brightness)
      .add("groups", groups)
      .add("selectedMap", selectedMap)
      .add("showTrayTitle", showTrayTitle)
      .str();
}

QString ProxyState::toString() const {
  return TextForm(QStringLiteral("ProxyState"))
      .add("isStart", isStart)
      .add("systemProxy", systemProxy)
      .add("bassDomain", bassDomain)
      .add("port", port)
      .str();
}

QString DashboardState::toString() const {
  return TextForm(QStringLiteral("DashboardState"))
      .add("dashboardWidgets", dashboardWidgets)
      .add("contentWidth", contentWidth)
      .str();
}

QString StartButtonSelectorState::toString() const {
  return TextForm(QStringLiteral("StartButtonSelectorState"))
      .add("isInit", isInit)
      .add("hasProfile", hasProfile)
      .str();
}

QString ProfilesSelectorState::toString() const {
  return TextForm(QStringLiteral("ProfilesSelectorState"))
      .add("profiles", profiles)
      .add("currentProfileId", currentProfileId)
      .add("columns", columns)
      .str();
}

QString SelectedProxyState::toString() const {
  return TextForm(QStringLiteral("SelectedProxyState"))
      .add("proxyName", proxyName)
      .add("group", group)
      .add("testUrl", testUrl)
      .str();
}

QString NetworkDetectionState::toString() const {
  return TextForm(QStringLiteral("NetworkDetectionState"))
      .add("isLoading", isLoading)
      .add("ipInfo", ipInfo)
      .str();
}

// Lists every field, including those needSetup passes over, so two states with different texts may
// still need no new set-up.
QString SetupState::toString() const {
  return TextForm(QStringLiteral("SetupState"))
      .add("profileId", profileId)
      .add("profileLastUpdateDate", profileLastUpdateDate)
      .add("overwriteType", overwriteType)
      .add("addedRules", addedRules)
      .add("scriptContent", scriptContent)
      .add("overrideDns", overrideDns)
      .add("dns", dns)
      .str();
}

bool SetupStateExt::needSetup(const SetupState& current, const std::optional<SetupState>& previous) {
  // Must come first: every later comparison dereferences previous.
  if (!previous) return true;
  if (current.profileId != previous->profileId) return true;
  // Both sides are optional: two empty dates count as equal, while an empty one against a set one
  // forces a set-up.
  if (current.profileLastUpdateDate != previous->profileLastUpdateDate) return true;
  // A change of the override kind alone changes the generated configuration
  // (rules on one side, the script on the other), so it fires too.
  if (current.overwriteType != previous->overwriteType) return true;
  // Both states have the same kind by now, so testing current alone is enough. With script on both
  // sides, going from no added rules to one does not return here but falls through to the DNS
  // checks.
  if (current.overwriteType == OverwriteType::script) {
    if (current.scriptContent != previous->scriptContent) return true;
  } else if (current.addedRules != previous->addedRules) {
    return true;
  }
  if (current.overrideDns != previous->overrideDns) return true;
  // The switch is equal on both sides here, so current's value stands for both. With it off,
  // edited DNS settings give false; with it on, the same edit gives true.
  return current.overrideDns && current.dns != previous->dns;
}
