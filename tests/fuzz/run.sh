#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it briefly.
#
#   tests/fuzz/run.sh <name> [seconds]
#
# tests/fuzz/<name>_fuzz.cpp names what it needs in two comment lines:
#   // fuzz-sources: src/payload.cpp platform/update/semver.cpp
#   // fuzz-packages: glib-2.0
# Crashes are written to tests/fuzz/crashes/<name>/ and fail the run; turn
# each into a regression case of the unit tests.
set -euo pipefail
name=$1
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
src="$here/${name}_fuzz.cpp"
out=${OVRIX_BUILD_DIR:-$root/build}/fuzz
mkdir -p "$out" "$here/crashes/$name"
corpus="$out/corpus-$name"
mkdir -p "$corpus"
[ -d "$here/corpus/$name" ] && cp -n "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true

sources=$(sed -n 's|^// fuzz-sources:||p' "$src")
packages=$(sed -n 's|^// fuzz-packages:||p' "$src")
flags=""
[ -n "${packages// /}" ] && flags=$(pkg-config --cflags --libs $packages)
files=()
for f in $sources; do files+=("$root/$f"); done
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root" \
  "$src" "${files[@]}" $flags -o "$out/$name"
"$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$here/crashes/$name/" "$corpus" 2>&1 | tail -n 5
