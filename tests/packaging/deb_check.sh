#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from a configured build, then unpacked with
# dpkg-deb (no root needed, nothing installed), its engine run and its manual page read.
#
#   bash tests/packaging/deb_check.sh BUILD_DIR
#
# Exit status 0: the package is right. 1: it is not. 77: this system has no Debian tools.
set -uo pipefail

build=$(cd "${1:?usage: deb_check.sh BUILD_DIR}" && pwd)
for tool in cpack dpkg dpkg-deb man; do
  command -v "$tool" >/dev/null || { echo "deb_check: SKIPPED, no $tool here (not a Debian system?)"; exit 77; }
done
work="$build/deb-check"
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "deb_check: FAIL: $*"; failures=$((failures + 1)); }

# A make running this test hands its job server down through MAKEFLAGS: cpack's own make must not
# take it.
unset MAKEFLAGS MFLAGS MAKELEVEL
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls -l "$work/out"; fail "not exactly one .deb"; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "quentar_${version}_${arch}.deb" ] || fail "file name $(basename "$deb"), not quentar_${version}_${arch}.deb"
[ "$(dpkg-deb -f "$deb" Package)" = quentar ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section $(dpkg-deb -f "$deb" Section)"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "Depends lacks libc6: $(dpkg-deb -f "$deb" Depends)"

# Exactly these files, and nothing else.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort | tr '\n' ' ')
expected="./usr/games/quentar ./usr/share/doc/quentar/README.md ./usr/share/man/man6/quentar.6.gz "
[ "$files" = "$expected" ] || fail "files: $files; expected: $expected"

dpkg-deb -x "$deb" "$work/root" || { fail "dpkg-deb -x"; exit 1; }
engine="$work/root/usr/games/quentar"
[ -x "$engine" ] || { fail "no executable $engine"; exit 1; }
out=$("$engine" --version </dev/null 2>&1)
[ "$out" = "QUENTAR $version (verzione MULTICORE)" ] || fail "--version printed '$out' for package version $version"
out=$(printf 'uci\nisready\nquit\n' | "$engine" 2>&1)
grep -qx "id about version $version, .*" <<<"$out" || fail "uci reply without 'id about version $version': $out"
grep -qx readyok <<<"$out" || fail "no readyok: $out"
out=$("$engine" perft 3 </dev/null 2>&1 | tail -n 1)
[ "$out" = "Nodes searched: 8902" ] || fail "perft 3 ended with '$out'"

# The manual page renders without a single warning and has what it promises.
page="$work/root/usr/share/man/man6/quentar.6.gz"
manual=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>"$work/man.err")
[ $? -eq 0 ] || fail "man -l failed"
[ -s "$work/man.err" ] && fail "man -l warned: $(cat "$work/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION MODES OPTIONS EXAMPLES "EXIT STATUS"; do
  grep -qx "$heading" <<<"$manual" || fail "manual page lacks the section $heading"
done
for word in "perft DEPTH" "bench [DEPTH]" "eval [FEN]" "--version" Hash PawnsZobrist DuzidozMode DuzidozCPUsSizings \
  "QUENTAR $version"; do
  grep -qF -- "$word" <<<"$manual" || fail "manual page never says '$word'"
done

if [ $failures -ne 0 ]; then
  echo "deb_check: $failures failures ($deb)"
  exit 1
fi
echo "deb_check: $(basename "$deb") ($(dpkg-deb -f "$deb" Depends)) installs $files; its engine and manual page work"
