#!/usr/bin/env bash
# Runs test programs of a thread-sanitizer build side by side; any report fails the run. Suppressions
# (tests/tsan.supp) cover only races inside uninstrumented system libraries, each with its reason.
#   scripts/run-tsan.sh BUILD_DIR SUITE...
set -euo pipefail
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")/.." && pwd)
export TSAN_OPTIONS="suppressions=$here/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for suite in "$@"; do
  program=$(find "$build/tests" -type f -executable -name "$suite" | head -1)
  [ -n "$program" ] || { echo "$suite: not built"; exit 1; }
  (cd "$(dirname "$program")" && "$program" >"$build/$suite.tsan.log" 2>&1) &
  pids+=("$!:$suite")
done
for entry in "${pids[@]}"; do
  if wait "${entry%%:*}"; then
    echo "${entry#*:}: passed under the thread sanitizer"
  else
    echo "${entry#*:}: FAILED, see $build/${entry#*:}.tsan.log"
    status=1
  fi
done
exit $status
