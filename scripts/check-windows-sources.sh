#!/usr/bin/env bash
# Compiles each Windows platform file of the client for syntax only with mingw-w64
# against the system's Qt headers, so those files cannot rot unseen on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$cxx" > /dev/null; then
  echo "windows sources: $cxx is not installed" >&2
  exit 1
fi
qt=${QT_INCLUDE_DIR:-/usr/include/x86_64-linux-gnu/qt6}
# Only the header-only libraries the files reach, never the rest of /usr/include
# (its C library headers are Linux's own).
extra=$(mktemp -d)
trap 'rm -rf "$extra"' EXIT
for dir in nlohmann qcoro6; do
  [ -d "/usr/include/$dir" ] && ln -s "/usr/include/$dir" "$extra/$dir"
done
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-missing-field-initializers
  # MSVC's library pragmas, and Qt's exported functions seen without its Windows build.
  -Wno-unknown-pragmas -Wno-attributes
  -DQT_NO_KEYWORDS -DUNICODE -D_UNICODE
  -Isrc/client -I"$extra" -I"$extra/qcoro6" -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtNetwork")
mapfile -t files < <(find src/client -name '*_win.cpp' | sort)
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${JOBS:-4}" "$cxx" "${flags[@]}"
echo "windows sources: ${#files[@]} files checked"
