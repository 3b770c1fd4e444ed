#!/usr/bin/env bash
# Opens every file of Debian's assimp-testmodels that `assimp info` (assimp-utils) reads in the
# viewer, as a picture drawn with no display (--output), and prints the Markdown table of those
# that do not open, and why.
# Usage: scripts/sample-models.sh [VIEWER] [MODELS]   (defaults: build/bin/texcoord-viewer,
# /usr/share/assimp/models)
set -uo pipefail
tool=$(realpath "${1:-build/bin/texcoord-viewer}")
models=${2:-/usr/share/assimp/models}
command -v assimp >/dev/null || { echo "sample-models: assimp-utils is not installed" >&2; exit 2; }
[[ -d $models ]] || { echo "sample-models: no $models: install assimp-testmodels" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line a file: "read|refused<TAB>imports|fails<TAB>path<TAB>why".
one() {
  local file=$1 work=$2 tool=$3
  local out
  out=$(mktemp -d -p "$work")
  if ! timeout 60 assimp info "$file" >/dev/null 2>&1; then
    printf 'refused\t-\t%s\t\n' "$file"
  elif err=$(env -u DISPLAY HOME="$out" XDG_CACHE_HOME="$out/cache" XDG_STATE_HOME="$out/state" \
      LP_NUM_THREADS=1 timeout 300 "$tool" "$file" --output "$out/picture.png" 2>&1 >/dev/null); then
    printf 'read\timports\t%s\t\n' "$file"
  else
    printf 'read\tfails\t%s\t%s\n' "$file" "$(grep -v '^texcoord-viewer: warning:' <<<"$err" | tail -n 1)"
  fi
  rm -rf "$out"
}
export -f one
find "$models" -type f ! -name '*.txt' ! -name '*.md' ! -name '*.glsl' ! -name '*.mtl' \
  ! -name '*.png' ! -name '*.jpg' ! -name '*.bmp' ! -name '*.tga' ! -name '*.dds' ! -name '*.bin' \
  -print0 | sort -z | xargs -0 -n 1 -P "$(nproc)" bash -c 'one "$3" "$1" "$2"' _ "$work" "$tool" \
  | sort -t $'\t' -k3 >"$work/all.tsv"

read=$(awk -F'\t' '$1 == "read"' "$work/all.tsv" | wc -l)
ok=$(awk -F'\t' '$2 == "imports"' "$work/all.tsv" | wc -l)
echo "Of $(wc -l <"$work/all.tsv") model files, \`assimp info\` reads $read; the viewer opens $ok of them."
echo
echo "| File | Why the viewer does not open it |"
echo "|---|---|"
awk -F'\t' -v root="$models/" '$2 == "fails" {
  file = $3; sub(root, "", file); why = $4; sub("^texcoord-viewer: " root file ": ", "", why)
  gsub(/\|/, "\\|", why); printf "| `%s` | %s |\n", file, why }' "$work/all.tsv"
