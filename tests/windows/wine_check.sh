#!/usr/bin/env bash
# The Windows binary under Wine: the scripted UCI sessions, the fuzz regressions and a short
# seeded fuzz run, with the same judges as for the Linux build.
#
#   bash tests/windows/wine_check.sh build-windows/quentar.exe [FUZZ_CASES]
#
# Exit status 0: everything passed. 1: the engine failed a check. 77: Wine cannot run a Windows
# program here, so nothing was checked; a banner on standard error says so, and it is never
# taken for a pass. WINE names the Wine loader (default: Debian's /usr/lib/wine/wine64, else
# wine64 or wine on the path; Debian has no wine64 command); the Wine prefix is a private one
# under $TMPDIR unless WINEPREFIX is set.
set -uo pipefail

exe=${1:?usage: wine_check.sh QUENTAR.EXE [FUZZ_CASES]}
fuzz_cases=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

banner() {
  {
    echo "##################################################################"
    echo "## $1"
    echo "##################################################################"
  } >&2
}
skip() {
  banner "WINE CHECK SKIPPED, NOTHING CHECKED: $1"
  exit 77
}

[ -f "$exe" ] || { echo "wine_check: no binary $exe (make windows builds it)" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
command -v python3 >/dev/null || skip "no python3 to run the sessions"
if [ -z "${WINE:-}" ]; then
  WINE=/usr/lib/wine/wine64
  [ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine || echo "$WINE")
fi
[ -x "$WINE" ] || command -v "$WINE" >/dev/null || skip "no Wine loader '$WINE' (apt-get install wine)"
wineserver=$(dirname "$(command -v "$WINE")")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo "")

export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/quentar-wine-$(id -u)}
export WINEDEBUG=-all   # Wine's own diagnostics would count as the engine's standard error
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts in a fresh prefix

# A persistent server for this prefix, and one idle Windows process, while the check runs: each
# engine then starts at once, instead of starting the server and Wine's service processes
# anew (which, holding the engine's output pipes, would also make every exit look 3 s late).
# Both are stopped on the way out, whatever happens.
keeper=""
stop_server() {
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  [ -n "$wineserver" ] && "$wineserver" -k >/dev/null 2>&1
}
trap stop_server EXIT

started=$(date +%s)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine_check: making the Wine prefix $WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1
fi
[ -n "$wineserver" ] && "$wineserver" -p >/dev/null 2>&1
probe=$("$WINE" cmd /c echo wine-ok 2>/dev/null | tr -d '\r')
[ "$probe" = "wine-ok" ] || skip "$WINE cannot run a Windows program (prefix $WINEPREFIX)"
# cmd waits for ever on an input that never ends: a FIFO held open for reading and writing.
fifo=$(mktemp -u "${TMPDIR:-/tmp}/quentar-wine-keeper.XXXXXX")
mkfifo "$fifo" && exec 9<>"$fifo" && rm -f "$fifo"
"$WINE" cmd <&9 >/dev/null 2>&1 9<&- &
keeper=$!
exec 9<&-

# From here on Wine works, so anything that goes wrong is the engine's fault.
version=$("$WINE" "$exe" --version 2>&1 | tr -d '\r')
if ! [[ "$version" =~ ^QUENTAR\ [0-9]+\.[0-9]+\.[0-9]+\ \(verzione\ MULTICORE\)$ ]]; then
  banner "WINE CHECK FAILED: $exe --version printed '$version'"
  exit 1
fi
status=0
python3 "$root/tests/sessions/run_sessions.py" --launcher "$WINE" --binary "$exe" "$root"/tests/sessions/*.session ||
  status=1
python3 "$root/tests/fuzz/uci_fuzz.py" --launcher "$WINE" --binary "$exe" --replay "$root/tests/fuzz/regressions" ||
  status=1
python3 "$root/tests/fuzz/uci_fuzz.py" --launcher "$WINE" --binary "$exe" --cases "$fuzz_cases" --seed ci \
  --save "$(dirname "$exe")/fuzz-failures" || status=1
elapsed=$(( $(date +%s) - started ))
if [ $status -ne 0 ]; then
  banner "WINE CHECK FAILED ($elapsed s): see the FAIL lines above"
  exit 1
fi
echo "wine_check: sessions, fuzz regressions and $fuzz_cases fuzz cases passed under $WINE in $elapsed s"
