# Sourced by scripts/setup.sh, whose helpers it uses: the cross toolchain for
# 64-bit Windows, wine to run the result, and freeglut built static for
# Windows from Debian's own source package into build-win/deps.

windows_packages=(
  g++-mingw-w64-x86-64-posix   # the posix variant: the win32 one has no std::thread
  wine wine64
)
freeglut_version=3.4.0
win_deps="$root/build-win/deps"
freeglut_prefix="$win_deps/freeglut"

# Downloads the source package into the current directory with a private
# apt configuration there that sees only the deb-src of this system's suite.
fetch_freeglut_source() {
  local uri suite apt_dir=$PWD/apt
  uri=$(debian_uri)
  [ -n "$uri" ] || { echo "setup: no Debian archive found in the apt sources" >&2; exit 1; }
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  private_apt "$apt_dir" "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uri%/} $suite main"
  APT_CONFIG="$apt_dir/etc/apt.conf" apt-get update -qq
  APT_CONFIG="$apt_dir/etc/apt.conf" apt-get source --download-only -qq freeglut
}

build_freeglut() {
  [ -f "$freeglut_prefix/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ] && return 0
  local work="$win_deps/freeglut-work" dsc
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && fetch_freeglut_source)
  dsc=$(ls "$work"/freeglut_"$freeglut_version"-*.dsc 2>/dev/null | head -n 1)
  [ -n "$dsc" ] || { echo "setup: the suite's freeglut source is not $freeglut_version" >&2; exit 1; }
  # apt has checked the files against the archive's signed index already.
  dpkg-source --no-check -x "$dsc" "$work/src" >/dev/null
  cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-w \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_DEMOS=OFF >/dev/null
  cmake --build "$work/build" -j "$(nproc)" >/dev/null
  # Installed elsewhere first, so that an interrupted run leaves no half
  # library behind.
  cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
  rm -rf "$freeglut_prefix"
  mv "$work/prefix" "$freeglut_prefix"
  rm -rf "$work"
  echo "setup: freeglut $freeglut_version built static for Windows in $freeglut_prefix"
}

install_packages "${windows_packages[@]}"
build_freeglut
