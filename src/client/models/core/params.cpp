/*
 * Turns the client's request parameters into JSON for the kernel and into readable text. The two
 * forms are built separately: the JSON uses the kernel's keys, the text uses the field names. Both
 * list the fields by hand, so a new field has to be added to each. Only the live settings need
 * more than a plain listing, because of their secret.
 */
#include "models/core/params.h"

#include "models/text_form.h"

Json InitParams::toJson() const {
  return {{"home-dir", jsonio::write(homeDir)}, {"version", version}};
}

QString InitParams::toString() const {
  return TextForm(QStringLiteral("InitParams")).add("homeDir", homeDir).add("version", version).str();
}

Json SetupParams::toJson() const {
  return {{"selected-map", jsonio::write(selectedMap)}, {"test-url", jsonio::write(testUrl)}};
}

QString SetupParams::toString() const {
  return TextForm(QStringLiteral("SetupParams"))
      .add("selectedMap", selectedMap)
      .add("testUrl", testUrl)
      .str();
}

Json UpdateParams::toJson() const {
  Json json{{"tun", tun.toJson()},
            {"mixed-port", mixedPort},
            {"allow-lan", allowLan},
            {"find-process-mode", jsonio::write(findProcessMode)},
            {"mode", jsonio::write(mode)},
            {"log-level", jsonio::write(logLevel)},
            {"ipv6", ipv6},
            {"tcp-concurrent", tcpConcurrent},
            {"external-controller", jsonio::write(externalController)},
            {"unified-delay", unifiedDelay}};
  // The update that opens the control API carries its secret.
  if (externalController == ExternalControllerStatus::open && secret) json["secret"] = jsonio::write(*secret);
  // When the API is closed or no secret is set, the key is absent rather than null, leaving just
  // the ten settings above. A secret that is set but empty is still sent while the API is open.
  return json;
}

// The secret is shown only as a marker for being set, since toJson is the form that carries its
// real text.
QString UpdateParams::toString() const {
  return TextForm(QStringLiteral("UpdateParams"))
      .add("tun", tun)
      .add("mixedPort", mixedPort)
      .add("allowLan", allowLan)
      .add("findProcessMode", findProcessMode)
      .add("mode", mode)
      .add("logLevel", logLevel)
      .add("ipv6", ipv6)
      .add("tcpConcurrent", tcpConcurrent)
      .add("externalController", externalController)
      .add("unifiedDelay", unifiedDelay)
      .add("secret", secret ? QStringLiteral("<set>") : QString())
      .str();
}

// An empty proxy name is written like any other, because it is what asks the kernel to clear the
// choice; leaving the key out would lose that request.
Json ChangeProxyParams::toJson() const {
  return {{"group-name", jsonio::write(groupName)}, {"proxy-name", jsonio::write(proxyName)}};
}

QString ChangeProxyParams::toString() const {
  return TextForm(QStringLiteral("ChangeProxyParams"))
      .add("groupName", groupName)
      .add("proxyName", proxyName)
      .str();
}

Json UpdateGeoDataParams::toJson() const {
  return {{"geo-type", jsonio::write(geoType)}, {"geo-name", jsonio::write(geoName)}};
}

QString UpdateGeoDataParams::toString() const {
  return TextForm(QStringLiteral("UpdateGeoDataParams"))
      .add("geoType", geoType)
      .add("geoName", geoName)
      .str();
}
