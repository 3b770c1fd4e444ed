#!/usr/bin/env bash
# Checks a built texcoord-viewer .deb: the program folder, the links, the desktop entry, the MIME
# package, the thumbnailer and the icon; the copyright and changelog; stripped binaries; runtime
# dependencies for the libraries the binaries link; no maintainer scripts; lintian. As root it
# also installs the package into a folder of its own (dpkg --root), draws a picture with the
# installed viewer, removes the package and looks for anything left behind.
#
#   check-package.sh DEB...    (the newest of them is checked)
set -euo pipefail
deb=$(ls -t "$@" | head -n 1)
contents=$(dpkg-deb -c "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
fail=0
problem() { echo "check-package: $deb: $*" >&2; fail=1; }
need() {
  grep -q -- "$1" <<<"$contents" || problem "lacks $1"
}
installed=""
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

need ' ./usr/lib/texcoord-viewer/texcoord-viewer$'
need ' ./usr/lib/texcoord-viewer/texcoord-scene$'
need ' ./usr/lib/texcoord-viewer/texcoord-import.so$'
need ' ./usr/lib/texcoord-viewer/texcoord-import-helper$'
for f in Vertices.sng Normals.sng Colors.sng TexCoords.sng TextureId.sng wall.tga ground.tga roof.tga; do
  need " ./usr/lib/texcoord-viewer/$f\$"
done
need ' ./usr/bin/texcoord-viewer -> ../lib/texcoord-viewer/texcoord-viewer$'
need ' ./usr/bin/texcoord-scene -> ../lib/texcoord-viewer/texcoord-scene$'
need ' ./usr/share/applications/texcoord-viewer.desktop$'
need ' ./usr/share/mime/packages/texcoord-viewer.xml$'
need ' ./usr/share/thumbnailers/texcoord-viewer.thumbnailer$'
need ' ./usr/share/man/man1/texcoord-viewer.1.gz$'
need ' ./usr/share/man/man1/texcoord-scene.1.gz$'
need ' ./usr/share/icons/hicolor/scalable/apps/texcoord-viewer.svg$'
need ' ./usr/share/doc/texcoord-viewer/copyright$'
need ' ./usr/share/doc/texcoord-viewer/changelog.gz$'
for lib in libfltk-gl libglu libglut libassimp5 libstb0 zlib1g libgl1-mesa-dri; do
  grep -q "$lib" <<<"$depends" || problem "Depends lacks $lib: $depends"
done

# Nothing a package must not hold: no build or test leftovers, nothing outside /usr.
outside=$(awk '{print $6}' <<<"$contents" | grep -v -e '^\./$' -e '^\./usr/' || true)
[[ -z $outside ]] || problem "holds files outside /usr: $outside"
leftovers=$(awk '{print $6}' <<<"$contents" | grep -E '(Log\.txt|\.a|\.o|CMakeFiles|_tests|\.debug)$' || true)
[[ -z $leftovers ]] || problem "holds build or run leftovers: $leftovers"

# Control: no maintainer scripts (the MIME, desktop and icon databases follow through dpkg's
# triggers), an installed size.
dpkg-deb -e "$deb" "$work/control"
scripts=$(cd "$work/control" && ls | grep -v -x -e control -e md5sums || true)
[[ -z $scripts ]] || problem "has maintainer scripts: $scripts"
size=$(dpkg-deb -f "$deb" Installed-Size)
[[ $size =~ ^[0-9]+$ ]] || problem "no Installed-Size"

# Every ELF file is stripped; the changelog's first entry is this version.
dpkg-deb -x "$deb" "$work/root"
while IFS= read -r -d '' f; do
  [[ $(head -c 4 "$f" | od -An -tx1 | tr -d ' ') == 7f454c46 ]] || continue
  if readelf -S --wide "$f" | grep -q -E ' \.(symtab|debug_[a-z]+|comment) '; then
    problem "${f#"$work/root"} is not stripped"
  fi
done < <(find "$work/root" -type f -print0)
grep -qx 'Exec=/usr/bin/texcoord-viewer --thumbnail %s %i %o' \
  "$work/root/usr/share/thumbnailers/texcoord-viewer.thumbnailer" ||
  problem "the thumbnailer entry does not run /usr/bin/texcoord-viewer --thumbnail %s %i %o"
version=$(dpkg-deb -f "$deb" Version)
first=$(zcat "$work/root/usr/share/doc/texcoord-viewer/changelog.gz" | head -n 1)
[[ $first == "texcoord-viewer ($version) "* ]] ||
  problem "changelog.gz begins '$first', not with version $version"

if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning --allow-root "$deb" >"$work/lintian" 2>&1; then
    problem "lintian: $(grep -E '^[EW]: ' "$work/lintian" || cat "$work/lintian")"
  fi
else
  problem "lintian is not installed (scripts/install-deps.sh package)"
fi

# Installed into a root of its own, it runs, and removing it leaves nothing behind.
# Without maintainer scripts nothing of it runs outside that root.
if [[ -n $scripts ]]; then
  echo "check-package: maintainer scripts: the dpkg --root install and removal are left out"
elif [[ $(id -u) -eq 0 ]]; then
  root=$work/instroot
  mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # Its libraries are the live system's, not in that root's database.
  if ! dpkg --root="$root" --force-depends -i "$deb" >"$work/dpkg" 2>&1; then
    problem "dpkg --root cannot install it: $(cat "$work/dpkg")"
  else
    printf 'v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n' >"$work/tri.obj"
    if ! env -u DISPLAY HOME="$work/home" XDG_CACHE_HOME="$work/home/cache" \
         XDG_STATE_HOME="$work/home/state" "$root/usr/bin/texcoord-viewer" \
         --output "$work/tri.png" "$work/tri.obj" >"$work/run" 2>&1 || [[ ! -s $work/tri.png ]]; then
      problem "the installed viewer draws no picture: $(cat "$work/run")"
    fi
    dpkg --root="$root" -r texcoord-viewer >"$work/dpkg" 2>&1 ||
      problem "dpkg --root cannot remove it: $(cat "$work/dpkg")"
    left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path './var/lib' \
           -not -path './var' | sort)
    [[ -z $left ]] || problem "removing it leaves $left"
    installed="; installed, run and removed in a root of its own"
  fi
else
  echo "check-package: not root: the dpkg --root install and removal are left out"
fi

((fail == 0)) && echo "check-package: $deb is complete and lintian-clean$installed; Installed-Size: $size KiB; Depends: $depends"
exit "$fail"
