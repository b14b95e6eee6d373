#!/usr/bin/env bash
# Builds SDL2 and Bullet for the browser from Debian's source packages into build/web-deps/prefix
# (emscripten's own ports download their sources at build time, which the build machines cannot).
# The sources come through a private apt setup derived from the machine's own package sources, so
# the machine's apt configuration is left as it is. Quick when the prefix is already built.
#   scripts/web-deps.sh [FOLDER]   (default $PATROLI_WEB_DEPS_DIR, else build/web-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath -m "${1:-${PATROLI_WEB_DEPS_DIR:-build/web-deps}}")
prefix="$root/prefix"
stamp="$prefix/.built-sdl2-bullet-v1"
[ -f "$stamp" ] && exit 0

export NODE_PATH=/usr/share/nodejs
mkdir -p "$root"/{apt/sources.list.d,apt/lists/partial,apt/archives/partial,src,build}

# deb-src entries for the machine's own deb822 sources: the same servers and suites.
shopt -s nullglob
n=0
for f in /etc/apt/sources.list.d/*.sources; do
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$root/apt/sources.list.d/src-$n.sources"
  n=$((n + 1))
done
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$root/apt/sources.list.d/src-list.list" || true
fi
[ "$n" -gt 0 ] || [ -s "$root/apt/sources.list.d/src-list.list" ] || {
  echo "web-deps: no apt sources found under /etc/apt" >&2
  exit 1
}
cat >"$root/apt/apt.conf" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$root/apt/sources.list.d";
Dir::State::Lists "$root/apt/lists";
Dir::Cache::Archives "$root/apt/archives";
Dir::Cache "$root/apt";
EOF
# The private folders belong to whoever runs this; apt's download user could not write them.
if [ "$(id -u)" -eq 0 ]; then echo 'APT::Sandbox::User "root";' >>"$root/apt/apt.conf"; fi
export APT_CONFIG="$root/apt/apt.conf"

fetch() {  # fetch SOURCE-PACKAGE: unpacks it under src/ once
  local pkg=$1
  if ! compgen -G "$root/src/$pkg-*/CMakeLists.txt" >/dev/null; then
    [ -f "$root/apt/.updated" ] || { apt-get update -qq && touch "$root/apt/.updated"; }
    (cd "$root/src" && apt-get source -qq --download-only "$pkg" >/dev/null &&
      dpkg-source --no-check -x "$(ls -t ./"$pkg"_*.dsc | head -n1)" >/dev/null)
  fi
}
fetch libsdl2
fetch bullet
sdl_src=$(ls -d "$root"/src/libsdl2-*/ | head -n1)
bullet_src=$(ls -d "$root"/src/bullet-*/ | head -n1)
jobs=$(nproc)

echo "web-deps: building SDL2 for the browser"
emcmake cmake -S "$sdl_src" -B "$root/build/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF >"$root/build/sdl2.log" 2>&1 || { tail -30 "$root/build/sdl2.log"; exit 1; }
cmake --build "$root/build/sdl2" -j "$jobs" >>"$root/build/sdl2.log" 2>&1 || { tail -30 "$root/build/sdl2.log"; exit 1; }
cmake --install "$root/build/sdl2" >>"$root/build/sdl2.log" 2>&1

echo "web-deps: building Bullet for the browser"
emcmake cmake -S "$bullet_src" -B "$root/build/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_GLUT=OFF \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DBULLET2_MULTITHREADING=OFF \
  >"$root/build/bullet.log" 2>&1 || { tail -30 "$root/build/bullet.log"; exit 1; }
cmake --build "$root/build/bullet" -j "$jobs" --target BulletSoftBody BulletDynamics BulletCollision LinearMath \
  >>"$root/build/bullet.log" 2>&1 || { tail -30 "$root/build/bullet.log"; exit 1; }
# Only the four libraries the game links, and Bullet's headers.
mkdir -p "$prefix/lib" "$prefix/include/bullet"
for lib in BulletSoftBody BulletDynamics BulletCollision LinearMath; do
  find "$root/build/bullet/src" -name "lib$lib.a" -exec cp {} "$prefix/lib/" \;
done
(cd "$bullet_src/src" && find . -name '*.h' -exec install -D -m 644 {} "$prefix/include/bullet/{}" \;)
touch "$stamp"
echo "web-deps: SDL2 and Bullet in $prefix"
