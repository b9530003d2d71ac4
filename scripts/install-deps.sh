#!/usr/bin/env bash
# Installs the Debian packages the game builds, runs and tests with, when any
# is missing. Costs one dpkg query when everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libepoxy-dev libstb-dev libminiupnpc-dev libsodium-dev nlohmann-json3-dev
  libgtest-dev python3 clang-14 libfuzzer-14-dev
  xvfb xauth xdotool libgl1-mesa-dri fonts-dejavu-core
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  espeak-ng sox ccache ninja-build lld
  miniupnpd-nftables nftables iproute2 util-linux
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
[[ $(id -u) -eq 0 ]] || SUDO=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
