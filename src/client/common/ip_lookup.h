#pragma once

#include <QStringList>
#include <QUrl>
#include <vector>

#include "models/ip_info.h"

// One public IP-lookup service: its URL and the reader of its JSON reply.
struct IpLookupService {
  QUrl url;
  IpInfo (*read)(const Json& json) = nullptr;
};

// The lookup table for the given hosts, one per entry in this order:
//   1 https://<host>/        ip, country_code      2 https://<host>/      ip, cc
//   3 https://<host>/json    ip, country_code      4 https://<host>/json  ip, cc
//   5 http://<host>/json     query, countryCode    6 https://<host>/geoip ip, country_code
//   7 https://<host>/json    ip, country
// Empty hosts and hosts beyond the seventh are left out.
[[nodiscard]] std::vector<IpLookupService> ipLookupServices(const QStringList& hosts);

// The hosts are an installation setting: NORVALE_IP_LOOKUP_HOSTS (comma-separated)
// or the list "ipLookupHosts" of "services.json" beside the executable. Empty
// when neither names any.
[[nodiscard]] QStringList configuredIpLookupHosts();
