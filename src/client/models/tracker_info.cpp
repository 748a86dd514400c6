/*
 * Reads connection records from JSON, writes them back, and filters the list of them. TrackerInfo
 * carries a Metadata, and progressText and desc build their short labels from that part alone.
 * TrackerInfosState::list applies the keywords first and the query second, and answers with
 * copies, so the stored list is left as it is. The key names are repeated in fromJson and toJson
 * of a record and have to agree, or a written record would not read back.
 */
#include "models/tracker_info.h"

#include <QStringList>
#include <algorithm>

#include "models/text_form.h"

namespace {
using Texts = std::vector<QString>;
}  // namespace

// Assigned by name and not by position, because most of the members are texts and a swapped pair
// would compile unnoticed.
Metadata Metadata::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Metadata");
  Metadata m;
  m.uid = jsonio::field<std::int64_t>(o, "uid");
  m.network = jsonio::field<QString>(o, "network");
  m.sourceIP = jsonio::field<QString>(o, "sourceIP");
  m.sourcePort = jsonio::field<QString>(o, "sourcePort");
  m.destinationIP = jsonio::field<QString>(o, "destinationIP");
  m.destinationPort = jsonio::field<QString>(o, "destinationPort");
  m.host = jsonio::field<QString>(o, "host");
  m.dnsMode = jsonio::optional<DnsMode>(o, "dnsMode");
  m.process = jsonio::field<QString>(o, "process");
  m.processPath = jsonio::field<QString>(o, "processPath");
  m.remoteDestination = jsonio::field<QString>(o, "remoteDestination");
  m.sourceGeoIP = jsonio::field<Texts>(o, "sourceGeoIP");
  m.destinationGeoIP = jsonio::field<Texts>(o, "destinationGeoIP");
  m.destinationIPASN = jsonio::field<QString>(o, "destinationIPASN");
  m.sourceIPASN = jsonio::field<QString>(o, "sourceIPASN");
  m.specialRules = jsonio::field<QString>(o, "specialRules");
  m.specialProxy = jsonio::field<QString>(o, "specialProxy");
  return m;
}

Json Metadata::toJson() const {
  return {{"uid", jsonio::write(uid)},
          {"network", jsonio::write(network)},
          {"sourceIP", jsonio::write(sourceIP)},
          {"sourcePort", jsonio::write(sourcePort)},
          {"destinationIP", jsonio::write(destinationIP)},
          {"destinationPort", jsonio::write(destinationPort)},
          {"host", jsonio::write(host)},
          {"dnsMode", jsonio::write(dnsMode)},
          {"process", jsonio::write(process)},
          {"processPath", jsonio::write(processPath)},
          {"remoteDestination", jsonio::write(remoteDestination)},
          {"sourceGeoIP", jsonio::write(sourceGeoIP)},
          {"destinationGeoIP", jsonio::write(destinationGeoIP)},
          {"destinationIPASN", jsonio::write(destinationIPASN)},
          {"sourceIPASN", jsonio::write(sourceIPASN)},
          {"specialRules", jsonio::write(specialRules)},
          {"specialProxy", jsonio::write(specialProxy)}};
}

QString Metadata::toString() const {
  return TextForm(QStringLiteral("Metadata"))
      .add("uid", uid)
      .add("network", network)
      .add("sourceIP", sourceIP)
      .add("sourcePort", sourcePort)
      .add("destinationIP", destinationIP)
      .add("destinationPort", destinationPort)
      .add("host", host)
      .add("dnsMode", dnsMode)
      .add("process", process)
      .add("processPath", processPath)
      .add("remoteDestination", remoteDestination)
      .add("sourceGeoIP", sourceGeoIP)
      .add("destinationGeoIP", destinationGeoIP)
      .add("destinationIPASN", destinationIPASN)
      .add("sourceIPASN", sourceIPASN)
      .add("specialRules", specialRules)
      .add("specialProxy", specialProxy)
      .str();
}

// A uid of 0 counts as unknown and is left out. With no process name and uid 1000 the result is
// "(1000)"; with neither it is empty.
QString TrackerInfo::progressText() const {
  QString text = metadata.process;
  if (metadata.uid != 0) text += QStringLiteral("(%1)").arg(metadata.uid);
  return text.trimmed();
}

QString TrackerInfo::desc() const {
  QStringList address;
  if (!metadata.host.isEmpty()) address.append(metadata.host);
  if (!metadata.destinationIP.isEmpty()) address.append(metadata.destinationIP);
  return metadata.network + QStringLiteral("://") + address.join(QLatin1Char('/')) + QLatin1Char(':') +
         metadata.destinationPort;
}

// Byte counters missing from the input start at 0, whereas a missing speed stays empty, which
// keeps "not given" apart from a speed of 0.
TrackerInfo TrackerInfo::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "TrackerInfo");
  TrackerInfo info;
  info.id = jsonio::required<QString>(o, "id");
  info.upload = jsonio::field<std::int64_t>(o, "upload");
  info.download = jsonio::field<std::int64_t>(o, "download");
  info.start = jsonio::required<DateTime>(o, "start");
  // The object itself must be there, but it may be empty, since Metadata fills in its missing
  // keys.
  info.metadata = jsonio::required<Metadata>(o, "metadata");
  info.chains = jsonio::required<Texts>(o, "chains");
  info.rule = jsonio::required<QString>(o, "rule");
  info.rulePayload = jsonio::required<QString>(o, "rulePayload");
  info.downloadSpeed = jsonio::optional<std::int64_t>(o, "downloadSpeed");
  info.uploadSpeed = jsonio::optional<std::int64_t>(o, "uploadSpeed");
  return info;
}

Json TrackerInfo::toJson() const {
  return {{"id", jsonio::write(id)},
          {"upload", jsonio::write(upload)},
          {"download", jsonio::write(download)},
          {"start", jsonio::write(start)},
          {"metadata", jsonio::write(metadata)},
          {"chains", jsonio::write(chains)},
          {"rule", jsonio::write(rule)},
          {"rulePayload", jsonio::write(rulePayload)},
          {"downloadSpeed", jsonio::write(downloadSpeed)},
          {"uploadSpeed", jsonio::write(uploadSpeed)}};
}

QString TrackerInfo::toString() const {
  return TextForm(QStringLiteral("TrackerInfo"))
      .add("id", id)
      .add("upload", upload)
      .add("download", download)
      .add("start", start)
      .add("metadata", metadata)
      .add("chains", chains)
      .add("rule", rule)
      .add("rulePayload", rulePayload)
      .add("downloadSpeed", downloadSpeed)
      .add("uploadSpeed", uploadSpeed)
      .str();
}

// Keywords are whole names compared with case, while the query is a piece of text compared without
// case: the keyword "DIRECT" needs a chain or process of just that name, the query "dir" finds it
// within.
std::vector<TrackerInfo> TrackerInfosState::list() const {
  // Both forms are kept: the destination IP is searched for the text with its blanks, the other
  // fields for the trimmed one.
  const QString untrimmed = query.toLower();
  const QString trimmed = untrimmed.trimmed();
  // No keyword and a blank query: every record passes (an empty text occurs in
  // every field), and the refresh of a long list need not look at each one.
  if (keywords.empty() && trimmed.isEmpty()) return trackerInfos;
  std::vector<TrackerInfo> passing;
  for (const auto& info : trackerInfos) {
    const auto& m = info.metadata;
    // Each keyword may be met in its own way, one by a chain and another by the process name.
    // Without keywords all_of is true, and the query alone decides.
    const bool keywordsMatch = std::all_of(keywords.begin(), keywords.end(), [&](const QString& keyword) {
      return std::find(info.chains.begin(), info.chains.end(), keyword) != info.chains.end() ||
             keyword == m.process;
    });
    if (!keywordsMatch) continue;
    QString chains;
    // The names are joined with nothing between them, so a query can match across two of them:
    // "Proxy" and "HK" become "ProxyHK", in which "yhk" is found.
    for (const auto& chain : info.chains) chains += chain;
    // One matching field is enough. With keywords set, a blank query also comes through here and
    // passes.
    const bool queryMatch = m.network.toLower().contains(trimmed) || m.host.toLower().contains(trimmed) ||
                            m.destinationIP.toLower().contains(untrimmed) ||
                            m.process.toLower().contains(trimmed) || chains.toLower().contains(trimmed);
    if (queryMatch) passing.push_back(info);
  }
  return passing;
}

// Prints the whole stored list, not the filtered one.
QString TrackerInfosState::toString() const {
  return TextForm(QStringLiteral("TrackerInfosState"))
      .add("trackerInfos", trackerInfos)
      .add("keywords", keywords)
      .add("query", query)
      .add("autoScrollToEnd", autoScrollToEnd)
      .str();
}
