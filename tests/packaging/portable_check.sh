#!/usr/bin/env bash
# make portable builds for any x86-64 processor, even in a build directory configured before for
# this one, and flags given to make reach an existing build directory. A compiler launcher
# records every compile and link of the build and stands in for them (nothing is really built)
# except one source, compiled for real, whose object must hold no instruction beyond the x86-64
# baseline (POPCNT, BMI, SSE4, AVX and wider registers).
#
#   bash tests/packaging/portable_check.sh SCRATCH_DIR
#
# Exit status 0: portable; 1: not; 77: not an x86-64 system, nothing checked.
set -uo pipefail

[ "$(uname -m)" = x86_64 ] || { echo "portable_check: SKIPPED, not an x86-64 system"; exit 77; }
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mkdir -p "${1:?usage: portable_check.sh SCRATCH_DIR}" && cd "$1" && pwd)/portable-check
rm -rf "$work" && mkdir -p "$work"
build="$work/build"
probe=src/eval/pieces.cpp  # counts bits and shifts them: the first place CPU-specific code shows

cat >"$work/stand-in.sh" <<'STUB'
#!/usr/bin/env bash
printf '%s\n' "$*" >>"$PORTABLE_CHECK_RECORD"
out=""; source=""; prev=""
for arg; do
  [ "$prev" = -o ] && out=$arg
  [ "$prev" = -c ] && source=$arg
  prev=$arg
done
[ -n "$source" ] && [ "${source%"$PORTABLE_CHECK_PROBE"}" != "$source" ] && exec "$@"
: >"$out"
STUB
chmod +x "$work/stand-in.sh"
launchers="-DCMAKE_CXX_COMPILER_LAUNCHER=$work/stand-in.sh -DCMAKE_CXX_LINKER_LAUNCHER=$work/stand-in.sh"
export PORTABLE_CHECK_PROBE=$probe
# Not the job server of a make that runs this test.
unset MAKEFLAGS MFLAGS MAKELEVEL
failures=0
fail() { echo "portable_check: FAIL: $*"; failures=$((failures + 1)); }

# A build directory as a user has it: configured for this processor (the default).
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUENTAR_TESTS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }

# builds DIR's engine with make TARGET, recording each compile and link in $work/NAME.txt
record() {
  local name=$1; shift
  export PORTABLE_CHECK_RECORD="$work/$name.txt"
  : >"$PORTABLE_CHECK_RECORD"
  make -C "$root" "$@" JOBS=2 >"$work/$name.log" 2>&1 || { tail -20 "$work/$name.log"; fail "make $*"; }
  compiles=$(grep -c -- ' -c ' "$PORTABLE_CHECK_RECORD")
  [ "$compiles" -ge 20 ] || fail "make $* compiled $compiles sources (flags not applied to $build?)"
}
cpu_flags='(^| )(-march=(native|x86-64-v[234]|[a-z]*lake|znver[0-9])|-mtune=native|-m(popcnt|bmi2?|lzcnt|sse4[.12]*|ssse3|avx[0-9a-z]*|fma|f16c))( |$)'

record portable portable PORTABLE_BUILD="$build" CMAKE_FLAGS="$launchers"
if grep -Eq -- "$cpu_flags" "$work/portable.txt"; then
  fail "make portable compiles with CPU-specific flags: $(grep -Eo -- "$cpu_flags" "$work/portable.txt" | sort -u | tr '\n' ' ')"
fi
object=$(find "$build" -name "$(basename "$probe").o" -size +0 | head -1)
if [ -z "$object" ]; then
  fail "no object of $probe"
else
  # Mnemonics of instructions newer than the baseline (AVX ones all begin with v); "tzcnt" is
  # what objdump calls rep bsf, which baseline code uses since it runs as bsf on any processor.
  found=$(objdump -d --no-show-raw-insn "$object" | awk -F'\t' 'NF >= 2 {split($2, w, " "); print w[1]}' |
    grep -Ex 'v[a-z0-9]+|popcnt|lzcnt|pdep|pext|blsr|blsi|blsmsk|andn|bzhi|shlx|shrx|sarx|rorx|ptest|pcmpgtq|pminsd|pmaxsd|pmulld|pblendvb|pshufb|crc32[bwlq]?' |
    sort -u | tr '\n' ' ')
  [ -z "$found" ] || fail "the portable object of $probe uses $found"
fi

# The same directory taken back to this processor by a flag given to make.
record native engine BUILD="$build" CMAKE_FLAGS="-DQUENTAR_NATIVE=ON"
grep -q -- '-march=native' "$work/native.txt" || fail "make engine CMAKE_FLAGS=-DQUENTAR_NATIVE=ON did not reach $build"

if [ $failures -ne 0 ]; then
  echo "portable_check: $failures failures (records in $work)"
  exit 1
fi
echo "portable_check: make portable compiled $(grep -c -- ' -c ' "$work/portable.txt") sources without CPU-specific flags" \
  "over a native configuration; $probe holds baseline x86-64 code only"
