#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libjsoncpp-dev libcurl4-openssl-dev libssl-dev openssl libsqlite3-dev sqlite3
  libexpat1-dev libboost-filesystem-dev libboost-system-dev libasio-dev
  libhttp-parser-dev zlib1g-dev libminizip-dev librapidxml-dev libstb-dev libfreetype-dev libfontconfig-dev
  libmsi-dev libgcab-dev msitools wixl
  unicode-data bzip2 unzip prosody microsocks
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libqt5x11extras5-dev qtmultimedia5-dev qttranslations5-l10n qtwebengine5-dev
  fontconfig fonts-wqy-microhei fonts-material-design-icons-iconfont fonts-noto-color-emoji
  libopencore-amrnb-dev libxss-dev libx11-dev libxcb1-dev
  xvfb xauth xdotool
  clang libclang-rt-dev
  iproute2 nftables
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The GUI asks for the family "微软雅黑"; fontconfig resolves it to WenQuanYi Micro Hei.
install_font_alias() {
  local conf="$(dirname "$0")/fontconfig/64-orvan-fonts.conf"
  local target=/etc/fonts/conf.d/64-orvan-fonts.conf
  cmp -s "$conf" "$target" && return 0
  $sudo install -m 644 "$conf" "$target"
  fc-cache >/dev/null 2>&1 || true
}

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_font_alias
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
# The packaged services stay down: tests start their own instances.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
  $sudo chmod +x /usr/sbin/policy-rc.d
  trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
fi
echo "bootstrap: installing ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_font_alias
