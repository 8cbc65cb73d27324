#!/usr/bin/env bash
# Runs the commands of README.md's sh blocks one by one, as written, from a folder laid out as the
# repository is after scripts/run (build/bin with the program, the tool and Data), holding the
# pictures the commands name. Each command must succeed, and what the README says they do must hold.
# Then `cmake --install build --prefix "$HOME/.local"`, as the README gives it, with a home of its own.
#
# usage: readme-commands.sh README.md BUILD-DIR
set -euo pipefail
readme=$1 build=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/frimble-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The lines of every block fenced as sh, in the README's order.
mapfile -t commands < <(awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside && NF' "$readme")
[ "${#commands[@]}" -ge 5 ] || { echo "FAIL: README.md has only ${#commands[@]} commands in sh blocks" >&2; exit 1; }

root="$scratch/repository"
mkdir -p "$root/build"
cp -a "$build/bin" "$root/build/bin"
# The user's own pictures the examples name: small colouring pages, in the formats their names say.
for picture in cat.png owl.jpg front.png dog.png; do
  /usr/bin/convert -size 120x90 xc:white -stroke black -strokewidth 3 -fill none \
    -draw "circle 60,45 60,15" "$root/$picture"
done

for command in "${commands[@]}"; do
  out=$(cd "$root" && HOME="$scratch/home" bash -c "$command" 2>&1) && pass "$command" ||
    fail "$command: $out"
done

data="$root/build/bin/Data"
for name in cat.rzz owl.rzz dog.rzz Welcome.rzz Splashscreen.rzz; do
  [ -f "$data/$name" ] && pass "Data holds $name" || fail "Data lacks $name: $(ls "$data" | xargs)"
done
cmp -s "$root/cat.png" "$root/cat-again.png" && pass "export gave cat.png back byte for byte" ||
  fail "cat-again.png is not cat.png"
status=0
check=$("$root/build/bin/frimble-pictures" check --data "$data" 2>&1) || status=$?
[ "$status" -eq 0 ] && grep -q "^  *1\. Splashscreen.rzz" <<<"$check" && pass "check: every picture shows, the splash first" ||
  fail "check after the examples (status $status): $check"

# The installation of one's own, into a home made here.
install_line=$(grep -m1 '^cmake --install build --prefix' "$readme") || fail "README.md shows no cmake --install line"
if [ -n "${install_line:-}" ]; then
  mkdir -p "$scratch/home"
  if out=$(cd "$(dirname "$build")" && HOME="$scratch/home" bash -c "${install_line/build/$build}" 2>&1); then
    pass "$install_line"
    tool="$scratch/home/.local/bin/frimble-pictures"
    [ -x "$tool" ] && "$tool" check >/dev/null && pass "the installed tool checks the installed collection" ||
      fail "the installed tool does not run: $("$tool" check 2>&1 | tail -n 3)"
    [ -f "$scratch/home/.local/share/man/man1/frimble-pictures.1.gz" ] && pass "the manual pages are installed" ||
      fail "no manual page under share/man/man1"
  else
    fail "$install_line: $out"
  fi
fi

[ "$failures" -eq 0 ] && echo PASSED || { echo "FAILED: $failures check(s)" >&2; exit 1; }
