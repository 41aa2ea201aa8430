#!/usr/bin/env bash
# Checks that each program's help in the README is what the program prints:
# the indented block under "<code>NAME --help</code>" against "NAME --help".
#
#   scripts/readme_help.sh README.md BUILD_DIR
set -euo pipefail
readme=$1
build=$2
status=0
for program in leafconv wirefeed leafdump leafview; do
  expected=$(awk -v name="$program" '
    index($0, "<code>" name " --help</code>") { inside = 1; next }
    inside && /^<\/details>/ { exit }
    inside { print }' "$readme" | sed -e 's/^    //' | sed -e '1{/^$/d}')
  actual=$("$build/$program" --help)
  if [ "$expected" != "$actual" ]; then
    echo "README's help of $program differs from '$program --help':"
    diff <(echo "$expected") <(echo "$actual") || true
    status=1
  fi
done
[ $status = 0 ] && echo "README help blocks match the programs"
exit $status
