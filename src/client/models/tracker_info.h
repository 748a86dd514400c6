#pragma once

// Live connections and requests as the kernel reports them, and the list and
// filter of the connections and requests pages.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/date_time.h"
#include "base/json_io.h"
#include "enum/enums.h"

// Details of a connection; ports are texts, as the kernel sends them.
struct Metadata {
  std::int64_t uid = 0;
  QString network;
  QString sourceIP;
  QString sourcePort;
  QString destinationIP;
  QString destinationPort;
  QString host;
  std::optional<DnsMode> dnsMode;
  QString process;
  QString processPath;
  QString remoteDestination;
  std::vector<QString> sourceGeoIP;
  std::vector<QString> destinationGeoIP;
  QString destinationIPASN;
  QString sourceIPASN;
  QString specialRules;
  QString specialProxy;

  bool operator==(const Metadata&) const = default;

  // Every key as named by its field; missing keys take 0, "", none or [].
  [[nodiscard]] static Metadata fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct TrackerInfo {
  QString id;
  std::int64_t upload = 0;    // bytes
  std::int64_t download = 0;  // bytes
  DateTime start;
  Metadata metadata;
  std::vector<QString> chains;
  QString rule;
  QString rulePayload;
  std::optional<std::int64_t> downloadSpeed;
  std::optional<std::int64_t> uploadSpeed;

  // The process with "(uid)" when the uid is known, trimmed: "app.exe(1000)".
  [[nodiscard]] QString progressText() const;
  // "tcp://host/10.0.0.2:443"; an empty host or destination IP is left out.
  [[nodiscard]] QString desc() const;

  bool operator==(const TrackerInfo&) const = default;

  // id, start, metadata, chains, rule and rulePayload are required; "start" is
  // an ISO-8601 date-time.
  [[nodiscard]] static TrackerInfo fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct TrackerInfosState {
  std::vector<TrackerInfo> trackerInfos;
  std::vector<QString> keywords;  // chain or process names the list is narrowed to
  QString query;
  bool autoScrollToEnd = true;

  // The connections that hold every keyword (in their chains or as their
  // process) and match the query, in stored order.
  [[nodiscard]] std::vector<TrackerInfo> list() const;

  bool operator==(const TrackerInfosState&) const = default;
  [[nodiscard]] QString toString() const;
};
