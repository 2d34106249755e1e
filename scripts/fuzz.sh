#!/usr/bin/env bash
# Builds the libFuzzer targets of the outside-input readers with clang and runs
# each for a bounded time (RDK_FUZZ_SECONDS, default 20). Fails on the first
# crash, leak or sanitizer report; the input that caused it is left in the
# fuzz build folder (crash-*).
#   bash scripts/fuzz.sh [build dir]     (default build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build-fuzz}")
seconds=${RDK_FUZZ_SECONDS:-20}
targets=(fuzz_json_reader fuzz_daemon_reply fuzz_manager_output fuzz_settings_file fuzz_bridge_message)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRDK_FUZZ=ON -DRDK_BUILD_PANEL=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

cd "$build"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  cp -n "$top/tests/fuzz/seeds/"* "$corpus/" 2>/dev/null || true
  echo "fuzz: $target for ${seconds} s"
  "./tests/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$corpus" 2>"$build/$target.log" ||
    { tail -n 60 "$build/$target.log"; echo "fuzz: $target failed"; exit 1; }
  grep -E "^stat::number_of_executed_units" "$build/$target.log" | sed "s/^/fuzz: $target /"
done
echo "fuzz: ${#targets[@]} passed, 0 failed"
