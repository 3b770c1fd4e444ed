#!/usr/bin/env bash
# Prints every sanitizer report left in the folder given and fails when there is one.
set -euo pipefail
dir=$1
shopt -s nullglob
reports=("$dir"/*)
if ((${#reports[@]} == 0)); then
  echo "sanitize: 0 findings"
  exit 0
fi
for r in "${reports[@]}"; do
  echo "==== $r"
  cat "$r"
done
echo "sanitize: ${#reports[@]} finding(s), reports in $dir" >&2
exit 1
