#!/usr/bin/env bash
# Fuzzes korvexd's input handling with libFuzzer (Debian's clang).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Builds the fuzz preset (build-fuzz/, clang with AddressSanitizer and UBSan), then runs
# each target (default: frame request xecute session) for SECONDS (default 600) on one
# core, at low priority, starting from its corpus in fuzz/corpus/<target>. New inputs
# that reach new code are added to that corpus (commit them); a crash leaves
# crash-* files in build-fuzz/findings/<target> and stops that target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(frame request xecute session)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "${targets[@]/#/fuzz_}"

status=0
for target in "${targets[@]}"; do
  findings=build-fuzz/findings/$target
  mkdir -p "$findings"
  echo "fuzzing $target for $seconds s"
  # -max_len keeps inputs near real frame sizes; -timeout flags a hang of 10 s.
  if ! nice -n 19 "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
      -artifact_prefix="$findings/" -print_final_stats=1 "fuzz/corpus/$target" 2>"$findings/log.txt"; then
    echo "$target: finding in $findings (see $findings/log.txt)"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$findings/log.txt" || true
done
exit $status
