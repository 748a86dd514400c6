/*
 * Builds the IP lookup addresses from the configured hosts. A host's position picks its table row,
 * and the row gives the scheme, the path and the reader for the reply, so the order of the hosts
 * matters as much as their names.
 */
#include "common/ip_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <array>
#include <vector>

namespace {

struct Entry {
  const char* scheme;
  const char* path;
  IpInfo (*read)(const Json& json);
};

// Rows are matched by position with the installation's host list, so inserting or moving one gives
// the configured hosts the wrong path or reader.
constexpr std::array<Entry, 7> kTable{{
    {"https", "/", &IpInfo::fromIpCountryCodeJson},
    {"https", "/", &IpInfo::fromIpCcJson},
    {"https", "/json", &IpInfo::fromIpCountryCodeJson},
    {"https", "/json", &IpInfo::fromIpCcJson},
    {"http", "/json", &IpInfo::fromQueryCountryCodeJson},
    {"https", "/geoip", &IpInfo::fromIpCountryCodeJson},
    {"https", "/json", &IpInfo::fromIpCountryJson},
}};

}  // namespace

std::vector<IpLookupService> ipLookupServices(const QStringList& hosts) {
  std::vector<IpLookupService> services;
  for (std::size_t i = 0; i < kTable.size() && i < static_cast<std::size_t>(hosts.size()); ++i) {
    const auto host = hosts[static_cast<qsizetype>(i)].trimmed();
    // The index still advances past a blank host, so the hosts after it keep their rows.
    if (host.isEmpty()) continue;
    QUrl url;
    url.setScheme(QString::fromLatin1(kTable[i].scheme));
    url.setHost(host);
    url.setPath(QString::fromLatin1(kTable[i].path));
    if (url.isValid()) services.push_back({url, kTable[i].read});
  }
  return services;
}

QStringList configuredIpLookupHosts() {
  const auto fromEnvironment = qEnvironmentVariable("NORVALE_IP_LOOKUP_HOSTS");
  // A set variable wins and the file is not read. "a, ,c" keeps c on the third row, because the
  // blank part survives the split; "a,,c" loses the empty part and puts c on the second.
  if (!fromEnvironment.isEmpty()) return fromEnvironment.split(QLatin1Char(','), Qt::SkipEmptyParts);

  QFile file(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("services.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  try {
    const auto json = jsonio::parse(file.readAll().toStdString());
    const auto hosts = jsonio::field<std::vector<QString>>(jsonio::object(json, "services"), "ipLookupHosts");
    return QStringList(hosts.begin(), hosts.end());
  } catch (const JsonReadError&) {
    return {};
  }
}
