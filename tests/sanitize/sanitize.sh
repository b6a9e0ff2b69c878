#!/usr/bin/env bash
# Builds and runs test programs under AddressSanitizer and
# UndefinedBehaviorSanitizer for the test suite.
#   sanitize.sh build <source folder> <build folder> <test programs...>
#       configures (once) a build of the system with QV_SANITIZE on and
#       builds only the programs named
#   sanitize.sh run <test program>
#       runs one program with every test but the slow ones and the sweeps
#       (or the shard of them that GTEST_SHARD_INDEX and GTEST_TOTAL_SHARDS
#       name); any report of a sanitizer fails it. A sweep (a suite named
#       *Sweep, or *PowerCut* for the power cuts laid down at each step)
#       repeats one operation stopped at each of its file steps: the plain
#       build runs it; under the sanitizers the same code runs in the tests
#       of each operation, at a fraction of the time
set -euo pipefail

case "${1:-}" in
  build)
    source=$2
    build=$3
    shift 3
    # Line tables are all a sanitizer report needs: the lighter debug
    # information keeps this second build quick.
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
      cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF >/dev/null
    fi
    cmake --build "$build" --parallel "$(nproc)" --target "$@"
    ;;
  run)
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    exec "$2" --gtest_filter='-*Slow.*:*Sweep.*:*PowerCut*.*' --gtest_brief=1
    ;;
  *)
    echo "usage: sanitize.sh build <source> <build> <programs...> | run <program>" >&2
    exit 2
    ;;
esac
