#!/usr/bin/env bash
# Checks a built texcoord-viewer .deb: the program folder, the links, the desktop entry and
# icon, and runtime dependencies declared for the libraries the binaries link.
set -euo pipefail
deb=$(ls -t "$@" | head -n 1)
contents=$(dpkg-deb -c "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
fail=0
need() {
  grep -q -- "$1" <<<"$contents" || { echo "check-package: $deb lacks $1" >&2; fail=1; }
}
need ' ./usr/lib/texcoord-viewer/texcoord-viewer$'
need ' ./usr/lib/texcoord-viewer/texcoord-scene$'
need ' ./usr/lib/texcoord-viewer/texcoord-import.so$'
for f in Vertices.sng Normals.sng Colors.sng TexCoords.sng TextureId.sng wall.tga ground.tga roof.tga; do
  need " ./usr/lib/texcoord-viewer/$f\$"
done
need ' ./usr/bin/texcoord-viewer -> ../lib/texcoord-viewer/texcoord-viewer$'
need ' ./usr/bin/texcoord-scene -> ../lib/texcoord-viewer/texcoord-scene$'
need ' ./usr/share/applications/texcoord-viewer.desktop$'
need ' ./usr/share/mime/packages/texcoord-viewer.xml$'
need ' ./usr/share/man/man1/texcoord-viewer.1.gz$'
need ' ./usr/share/man/man1/texcoord-scene.1.gz$'
need ' ./usr/share/icons/hicolor/scalable/apps/texcoord-viewer.svg$'
for lib in libfltk-gl libglu libglut libassimp5 libstb0 libgl1-mesa-dri; do
  grep -q "$lib" <<<"$depends" || { echo "check-package: Depends lacks $lib: $depends" >&2; fail=1; }
done
((fail == 0)) && echo "check-package: $deb is complete; Depends: $depends"
exit "$fail"
