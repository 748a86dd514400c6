/*
 * Compares, prints and classifies the runtime state. Equality and text name each field by hand, so
 * a new field of AppState must be added to both; left out of operator==, a change to it would go
 * unnoticed by comparisons.
 */
#include "models/app_state.h"

#include <cmath>

#include "base/num_ext.h"
#include "models/text_form.h"

namespace {

constexpr double kMobileMaxWidth = 600;
constexpr double kLaptopMaxWidth = 840;

// QSizeF's own == tolerates small differences, so each side goes through sameReal, the same test
// that sideWidth gets.
bool sameSize(const QSizeF& a, const QSizeF& b) {
  return sameReal(a.width(), b.width()) && sameReal(a.height(), b.height());
}

QString sizeText(const QSizeF& size) {
  return QStringLiteral("Size(%1, %2)").arg(textform::number(size.width()), textform::number(size.height()));
}

}  // namespace

bool AppState::operator==(const AppState& o) const {
  return isInit == o.isInit && backBlock == o.backBlock && pageLabel == o.pageLabel && packages == o.packages &&
         sortNum == o.sortNum && sameSize(viewSize, o.viewSize) && sameReal(sideWidth, o.sideWidth) &&
         delayMap == o.delayMap && groups == o.groups && checkIpNum == o.checkIpNum &&
         brightness == o.brightness && runTime == o.runTime && providers == o.providers && localIp == o.localIp &&
         requests == o.requests && version == o.version && logs == o.logs && traffics == o.traffics &&
         totalTraffic == o.totalTraffic && realTunEnable == o.realTunEnable && loading == o.loading &&
         systemUiOverlayStyle == o.systemUiOverlayStyle && profileOverrideModel == o.profileOverrideModel &&
         queryMap == o.queryMap && selectedItemMap == o.selectedItemMap && selectedItemsMap == o.selectedItemsMap &&
         coreStatus == o.coreStatus;
}

// The three histories are handed over through list(), so the text is built from their entries,
// although operator== looks only at their identity.
QString AppState::toString() const {
  return TextForm(QStringLiteral("AppState"))
      .add("isInit", isInit)
      .add("backBlock", backBlock)
      .add("pageLabel", pageLabel)
      .add("packages", packages)
      .add("sortNum", sortNum)
      .add("viewSize", sizeText(viewSize))
      .add("sideWidth", sideWidth)
      .add("delayMap", delayMap)
      .add("groups", groups)
      .add("checkIpNum", checkIpNum)
      .add("brightness", brightness)
      .add("runTime", runTime)
      .add("providers", providers)
      .add("localIp", localIp)
      .add("requests", requests.list())
      .add("version", version)
      .add("logs", logs.list())
      .add("traffics", traffics.list())
      .add("totalTraffic", totalTraffic)
      .add("realTunEnable", realTunEnable)
      .add("loading", loading)
      .add("systemUiOverlayStyle", systemUiOverlayStyle)
      .add("profileOverrideModel", profileOverrideModel)
      .add("queryMap", queryMap)
      .add("selectedItemMap", selectedItemMap)
      .add("selectedItemsMap", selectedItemsMap)
      .add("coreStatus", coreStatus)
      .str();
}

ViewMode AppStateExt::viewMode(double width) {
  // The limits are inclusive and must be tested in ascending order: 600 gives mobile, 600.5 and
  // 840 give laptop, 841 gives desktop. The initial width of 0 counts as mobile. NaN fails both
  // comparisons and falls through to desktop.
  if (width <= kMobileMaxWidth) return ViewMode::mobile;
  if (width <= kLaptopMaxWidth) return ViewMode::laptop;
  return ViewMode::desktop;
}
