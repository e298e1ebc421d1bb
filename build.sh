#!/usr/bin/env bash
# Kiv's two commands:
#   ./build.sh run    install, build (release: bin/kiv and bin/kivruntime, the
#                     run-only program) and run Kiv's main job headless:
#                     the example patchers of examples/, which compute with a
#                     few objects and print their results, then app/quit.kivpat
#                     ends the run (examples/kernel-tour.txt is the kernel tour);
#                     the quitting patcher stays out of examples/, so that
#                     `kiv examples/*.kivpat` with a display keeps its windows
#   ./build.sh search TEXT  build (release) and print what the file browser's
#                     search finds for TEXT among the example patchers
#   ./build.sh test   install, build (test preset) and run every test, then the
#                     thread, scheduler, queue and symbol tests under
#                     ThreadSanitizer, then the fuzz targets for a short time
# KIV_FUZZ_SECONDS sets how long each fuzz target runs in `test` (default 10).
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

case "${1:-}" in
  run)
    scripts/install-deps
    cmake --preset release
    cmake --build --preset release -j "$jobs"
    shift
    if [ "$#" -eq 0 ]; then
      set -- examples/arithmetic.kivpat examples/average.kivpat examples/abstraction.kivpat \
        app/quit.kivpat
    fi
    exec build/release/bin/kiv --headless "$@"
    ;;
  test)
    scripts/install-deps
    cmake --preset test
    cmake --build --preset test -j "$jobs"
    ctest --preset test -j "$jobs" --output-on-failure
    # Threads, clocks, queues and symbols once more under ThreadSanitizer.
    cmake --preset tsan
    cmake --build --preset tsan -j "$jobs"
    ctest --preset tsan -j "$jobs"
    cmake --preset fuzz
    cmake --build --preset fuzz -j "$jobs" --target kiv_fuzz_targets
    fuzz/run "${KIV_FUZZ_SECONDS:-10}"
    ;;
  search)
    scripts/install-deps
    cmake --preset release
    cmake --build --preset release -j "$jobs"
    shift
    exec build/release/bin/kiv --search "${1:-}" "${@:2}"
    ;;
  bench)
    scripts/install-deps
    cmake --preset bench
    cmake --build --preset bench -j "$jobs"
    bench/run
    ;;
  *)
    echo "usage: ./build.sh run | test | bench | search TEXT" >&2
    exit 2
    ;;
esac
