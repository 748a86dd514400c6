#pragma once

// The kernel's geo data files, which the client copies into the home directory
// before it initialises the kernel.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

inline const std::array<QString, 4> kGeoDataFileNames{
    QStringLiteral("GEOIP.metadb"), QStringLiteral("GEOIP.dat"), QStringLiteral("GEOSITE.dat"),
    QStringLiteral("ASN.mmdb")};

// Where the shipped data files are looked up: the client's resources under
// ":/assets/data" and the "assets/data" folder next to the executable.
[[nodiscard]] QStringList defaultGeoAssetDirs();

// The bytes of the data file `name` from the first folder that holds it, or
// none. The Linux build carries small stand-in files of its own for the
// stand-in kernel, used when no folder holds the file; the Windows build has
// none. None for a name outside the four.
[[nodiscard]] std::optional<QByteArray> loadGeoAsset(const QString& name, const QStringList& dirs);
