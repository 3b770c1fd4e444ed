#!/usr/bin/env bash
# Checks the desktop entry, the MIME types it names and the two man pages against the programs:
# every option each program's --help lists, and every key the viewer's help lists, is in its
# man page, and both programs say the project's version.
#
#   check-docs.sh SOURCE_DIR BIN_DIR VERSION
set -euo pipefail
src=$1 bin=$2 version=$3
fail=0
problem() { echo "check-docs: $*" >&2; fail=1; }

desktop=$src/dist/texcoord-viewer.desktop
hints=$(desktop-file-validate "$desktop" 2>&1) || problem "$desktop does not validate"
[[ -z $hints ]] || problem "$desktop: $hints"

# Our MIME package must load, and every type of the entry must be one a database defines.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mime=$data/mime
mkdir -p "$mime/packages"
cp "$src/dist/texcoord-viewer-mime.xml" "$mime/packages/"
XDG_DATA_DIRS=$data update-mime-database "$mime" 2>"$mime/errors" ||
  problem "the MIME package does not load"
[[ -s $mime/errors ]] && problem "the MIME package: $(cat "$mime/errors")"
known=$(cat /usr/share/mime/types /usr/share/mime/aliases "$mime/types" | cut -d' ' -f1)
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')
for t in $types; do
  grep -qxF "$t" <<<"$known" || problem "MimeType $t is defined by no MIME package"
done

# A man page renders without a warning and names what the program's --help names.
check_page() {
  local program=$1 page=$2 help text
  warnings=$(groff -man -ww -z "$page" 2>&1) || true
  [[ -z $warnings ]] && [[ $(grep -c '@VERSION@' "$page") -eq 0 ]] ||
    problem "$page: ${warnings:-@VERSION@ left in it}"
  text=$(groff -man -Tascii "$page" 2>/dev/null | col -b | tr -s ' \n' ' ')
  help=$("$bin/$program" --help)
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$text" || problem "$page lacks $option"
  done
  [[ $("$bin/$program" --version) == "$program $version" ]] ||
    problem "$program --version says '$("$bin/$program" --version)', not '$program $version'"
}
check_page texcoord-viewer "$bin/man/texcoord-viewer.1"
check_page texcoord-scene "$bin/man/texcoord-scene.1"

# The village generate writes: the man page gives the number of houses the tool's help gives.
houses=$("$bin/texcoord-scene" --help | tr -s ' \n' ' ' | sed -n 's/.*a village of \([0-9]*\) houses.*/\1/p')
scene_page=$(groff -man -Tascii "$bin/man/texcoord-scene.1" 2>/dev/null | col -b | tr -s '[:space:]' ' ')
[[ -n $houses ]] || problem "texcoord-scene --help does not say how many houses generate writes"
grep -qF "village of $houses " <<<"$scene_page" ||
  problem "texcoord-scene.1 does not say generate writes a village of $houses houses"

# The viewer's keys: the first column of its help's key lines.
viewer_page=$(groff -man -Tascii "$bin/man/texcoord-viewer.1" 2>/dev/null | col -b | tr -s ' \n' ' ')
while IFS= read -r keys; do
  grep -qF -- "$keys" <<<"$viewer_page" || problem "texcoord-viewer.1 lacks the keys '$keys'"
done < <("$bin/texcoord-viewer" --help | sed -n '/^keys and mouse:/,/^[^ ]/p' |
         sed -n 's/^  \(.*[^ ]\)  \+[^ ].*/\1/p')

((fail == 0)) && echo "check-docs: desktop entry, MIME types and man pages agree with the programs"
exit "$fail"
