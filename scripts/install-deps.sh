#!/usr/bin/env bash
# Installs the Debian packages texcoord-viewer needs, by group, and does nothing when they are
# all present.
#
#   install-deps.sh [GROUP ...]     install what the groups need (always the "build" group)
#   install-deps.sh --list [GROUP ...]   print those packages, one line, and install nothing
#
# Groups: build (the viewer and texcoord-scene: make build, make run), test (the suite: make
# test, make sanitize), fuzz (clang with libFuzzer), bench (the benchmarks and their plot),
# memcheck (make memcheck: valgrind), package (make package).
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config
  libfltk1.3-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 libglu1-mesa-dev
  freeglut3-dev
  libx11-dev
  libstb-dev libassimp-dev
  zlib1g-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb libxtst-dev
  dpkg-dev
  locales
  desktop-file-utils groff-base shared-mime-info
  assimp-testmodels  # public models of other programs: the importer's warnings, Wuson.ply
  assimp-utils  # assimp info, for scripts/sample-models.sh
  lintian  # the package test
  # thumbnails as GNOME's factory and tumbler make them
  python3-gi gir1.2-gnomedesktop-3.0 libgnome-desktop-3-20 gir1.2-gdkpixbuf-2.0
  bubblewrap tumbler dbus
)

list_only=false
if [[ ${1:-} == --list ]]; then list_only=true; shift; fi

packages=("${build_packages[@]}")
need_locales=()
for group in "$@"; do
  case $group in
    build) ;;
    test) packages+=("${test_packages[@]}"); need_locales+=(de_DE.UTF-8) ;;  # the read-out under a decimal comma
    fuzz) packages+=("${test_packages[@]}" clang libclang-rt-14-dev) ;;
    bench) packages+=("${test_packages[@]}" gnuplot-nox f3d) ;;  # f3d: the first frame compared
    memcheck) packages+=("${test_packages[@]}" valgrind) ;;  # the real viewer under valgrind
    package) packages+=(dpkg-dev lintian) ;;  # make package: dpkg-shlibdeps reads the dependencies, lintian checks the package
    *) echo "install-deps: unknown group '$group' (build, test, fuzz, bench, memcheck, package)" >&2; exit 2 ;;
  esac
done

if $list_only; then
  printf '%s\n' "${packages[*]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else return 127
  fi
}

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq ||
     ! as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "install-deps: cannot install the packages this project needs: ${missing[*]}" >&2
    echo "install-deps: as root, run: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  # What apt-get said it installed must really be there.
  for p in "${missing[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    if [[ $status != "install ok installed" ]]; then
      echo "install-deps: package $p is still not installed" >&2
      exit 1
    fi
  done
fi

for loc in "${need_locales[@]}"; do
  norm=$(echo "$loc" | sed 's/UTF-8/utf8/')
  if ! locale -a 2>/dev/null | grep -qx "$norm"; then
    echo "install-deps: generating locale $loc"
    if ! { as_root sed -i "s/^# *\($loc .*\)/\1/" /etc/locale.gen &&
           { grep -q "^$loc" /etc/locale.gen || echo "$loc UTF-8" | as_root tee -a /etc/locale.gen >/dev/null; } &&
           as_root locale-gen >/dev/null; }; then
      echo "install-deps: cannot generate locale $loc (tests that need it will skip)" >&2
    fi
  fi
done
