#!/usr/bin/env bash
# Prepares a Debian 12 machine for building, running and testing kydemo.
# Run as root. Safe to run again: it installs only what is missing and
# fetches miniaudio only when its header is not yet in the build tree.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"

packages=(
  # build
  cmake g++ make pkg-config freeglut3-dev libgl-dev libstb-dev libgtest-dev libbenchmark-dev
  # default music
  sox libsox-fmt-base vorbis-tools
  # patching the audio libraries' headers; sanitized builds, fuzzing, memcheck
  patch clang-14 libclang-rt-14-dev valgrind
  # end-to-end tests: X server, key events, screenshots, sound server
  xvfb xauth xdotool x11-apps imagemagick libgl1-mesa-dri pulseaudio pulseaudio-utils python3
  # fetching and unpacking Debian packages
  ca-certificates dpkg-dev
)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

install_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "setup: installing:" $missing
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# The Debian archive URI this system already uses for its main suite.
debian_uri() {
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null \
    | awk -v s="$suite" '$2 == s { print $1; exit }'
}

# A private apt configuration that sees only the given suite; the system's
# own sources, lists and cache stay untouched.
private_apt() {
  local dir=$1 line=$2
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/etc"
  echo "$line" >"$dir/etc/sources.list"
  touch "$dir/status"
  cat >"$dir/etc/apt.conf" <<CONF
Dir::Etc::SourceList "$dir/etc/sources.list";
Dir::Etc::SourceParts "/nonexistent";
Dir::State::Lists "$dir/lists";
Dir::State::status "$dir/status";
Dir::Cache "$dir/cache";
APT::Sandbox::User "root";
CONF
}

fetch_miniaudio() {
  [ -f "$deps/include/miniaudio.h" ] && return 0
  local uri apt_dir
  uri=$(debian_uri)
  [ -n "$uri" ] || { echo "setup: no Debian archive found in the apt sources" >&2; exit 1; }
  apt_dir="$deps/apt-trixie"
  private_apt "$apt_dir" "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uri%/} trixie main"
  export APT_CONFIG="$apt_dir/etc/apt.conf"
  apt-get update -qq
  (cd "$apt_dir" && apt-get download -qq libminiaudio-dev)
  unset APT_CONFIG
  rm -rf "$deps/miniaudio-deb"
  dpkg-deb -x "$apt_dir"/libminiaudio-dev_*.deb "$deps/miniaudio-deb"
  local header
  header=$(find "$deps/miniaudio-deb" -name miniaudio.h | head -n 1)
  [ -n "$header" ] || { echo "setup: libminiaudio-dev holds no miniaudio.h" >&2; exit 1; }
  mkdir -p "$deps/include"
  cp "$header" "$deps/include/miniaudio.h"
  echo "setup: miniaudio.h from $(basename "$apt_dir"/libminiaudio-dev_*.deb)"
}

[ "$(id -u)" -eq 0 ] || { echo "setup: run as root" >&2; exit 1; }
install_packages "${packages[@]}"
fetch_miniaudio
. "$root/scripts/setup_windows.sh"
