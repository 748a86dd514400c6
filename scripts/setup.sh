#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and non-interactive.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-tools-dev qt6-tools-dev-tools
  libqt6svgwidgets6 libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev
  nlohmann-json3-dev libyaml-cpp-dev libyaml-dev
  libmozjs-102-dev
  libssl-dev libzxing-dev libqscintilla2-qt6-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libasio-dev libnghttp2-dev
  g++-mingw-w64-x86-64-posix wine wine64
  fonts-material-design-icons-iconfont fonts-noto-color-emoji fonts-noto-cjk
  fonts-roboto-unhinted fonts-jetbrains-mono
  xvfb xauth xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
