#!/usr/bin/env bash
# Installs the Debian packages texcoord-viewer needs to build, test and run,
# and the locales its tests use. Does nothing when everything is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libfltk1.3-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 libglu1-mesa-dev
  freeglut3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev libtinyobjloader-dev
  dpkg-dev
  xvfb libx11-dev libxtst-dev
  locales
)
# Extra groups asked for by name: "$@" may add packages (for example clang for fuzzing).
for group in "$@"; do
  case $group in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;  # make fuzz: clang with libFuzzer
    bench) packages+=(gnuplot-nox) ;;                # make bench: the plot in docs/
    *) packages+=("$group") ;;
  esac
done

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
  if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
     ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "install-deps: cannot install the packages this project needs: ${missing[*]}" >&2
    echo "install-deps: install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# The frame-rate read-out is tested under a decimal-comma locale.
need_locales=(de_DE.UTF-8)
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
