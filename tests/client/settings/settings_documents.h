/*
 * Fills a fresh-install configuration with numbered profiles and global rules. The values added
 * here come from the arguments and the loop index, with no clock or random source, so separate
 * processes can build the same document and compare it.
 */
#pragma once

// Large settings documents for the store's reliability test.

#include "models/config.h"

namespace settingstest {

// A settings document with `profiles` profiles and `rules` global rules; `tag`
// makes documents of the same size differ in every profile.
inline Config largeConfig(int profiles, int rules, const QString& tag) {
  Config config = Config::freshInstall();
  config.dav = DAV{QStringLiteral("https://dav.example/backup"), QStringLiteral("me"), QStringLiteral("pw-") + tag};
  for (int i = 0; i < profiles; ++i) {
    Profile p;
    // Ids do not contain the tag, so documents with different tags hold the same ids with
    // different contents.
    p.id = QString::number(1714557600000LL + i);
    p.label = tag + QStringLiteral("-profile-") + QString::number(i);
    p.url = QStringLiteral("https://sub.example.com/api/v1/client/subscribe?token=%1%2").arg(tag).arg(i);
    // Steps of 1001 microseconds change both the millisecond and the microsecond digits from one
    // profile to the next.
    p.lastUpdateDate = DateTime::fromMicrosecondsSinceEpoch(1714557600000000LL + i * 1001LL);
    p.subscriptionInfo = SubscriptionInfo{i * 1000LL, i * 2000LL, 107374182400LL, 1735689600};
    for (int g = 0; g < 5; ++g)
      p.selectedMap[QStringLiteral("Group %1").arg(g)] = QStringLiteral("Node %1-%2").arg(g).arg(i % 7);
    p.unfoldSet = {QStringLiteral("Group 0"), QStringLiteral("Group 3")};
    // The remainder keeps the second part of the address within 0 to 249, so profile 250 starts
    // again at 10.0.0.0.
    p.overwrite.standardOverwrite.addedRules = {
        Rule{QStringLiteral("r-%1-a").arg(i), QStringLiteral("DOMAIN-SUFFIX,%1.example,DIRECT").arg(i)},
        Rule{QStringLiteral("r-%1-b").arg(i), QStringLiteral("IP-CIDR,10.%1.0.0/16,REJECT,no-resolve").arg(i % 250)}};
    config.profiles.push_back(std::move(p));
  }
  for (int i = 0; i < rules; ++i)
    config.rules.push_back(Rule{QStringLiteral("global-%1").arg(i),
                                QStringLiteral("DOMAIN-KEYWORD,%1-keyword-%2,Proxy").arg(tag).arg(i)});
  // front() must not be called on an empty vector, so a document without profiles has no current
  // one.
  config.currentProfileId = config.profiles.empty() ? std::nullopt : std::optional(config.profiles.front().id);
  return config;
}

}  // namespace settingstest
