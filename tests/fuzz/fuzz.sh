#!/usr/bin/env bash
# Builds and runs the fuzz targets for the test suite.
#   fuzz.sh build <source folder> <build folder>
#       configures and builds tests/fuzz with clang++; skipped (77) when
#       clang++ is missing
#   fuzz.sh run <program> <seed corpus> <work folder> <seconds>
#       runs one target for a bounded time over its seed corpus; new inputs
#       and any crash go to the work folder; skipped when it was not built
set -euo pipefail

case "${1:-}" in
  build)
    cxx=$(command -v clang++ || true)
    if [[ -z "$cxx" ]]; then
      echo "clang++ is not installed: fuzz targets skipped"
      exit 77
    fi
    cmake -S "$2" -B "$3" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
    cmake --build "$3" --parallel 4
    ;;
  run)
    if [[ ! -x "$2" ]]; then
      echo "$2 was not built: skipped"
      exit 77
    fi
    rm -rf "$4"
    mkdir -p "$4"
    exec "$2" -max_total_time="$5" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$4/" "$4" "$3"
    ;;
  *)
    echo "usage: fuzz.sh build <source> <build> | run <program> <corpus> <work> <seconds>" >&2
    exit 2
    ;;
esac
