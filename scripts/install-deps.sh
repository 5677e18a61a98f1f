#!/usr/bin/env bash
# Installs the Debian packages that gamehost builds and tests with.
# Idempotent: does nothing when every package is already present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libluajit2-5.1-dev lua-lpeg-dev lua-cjson-dev lua-socket-dev
  nlohmann-json3-dev libzip-dev zlib1g-dev libdeflate-dev
  libcurl4-openssl-dev ca-certificates curl libasio-dev libcpp-httplib-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev fontconfig fonts-wqy-microhei libsdl2-dev xvfb xdotool
  libopenal-dev libsndfile1-dev sox sndfile-programs zip
  libglm-dev libsodium-dev libcli11-dev libreadline-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
