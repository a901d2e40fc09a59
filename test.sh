#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
#   ./test.sh             the normal build (build/, or HVZP_BUILD)
#   ./test.sh --sanitize  the whole suite again under AddressSanitizer and
#                         UndefinedBehaviorSanitizer, with Clang, plus short runs of the fuzz
#                         targets (build-sanitize/, or HVZP_SANITIZE_BUILD). Any sanitizer
#                         report, of a test or of a program a test started, fails the run.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
mode=normal
case "${1:-}" in
  "") ;;
  --sanitize) mode=sanitize ;;
  *) echo "Usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
# The test set for the normal build, the sanitize set (Clang 16) for the checking build.
if [ "$mode" = normal ]; then "$top/scripts/install-deps" test; else "$top/scripts/install-deps" sanitize; fi
jobs=$(nproc)
launcher=()
# A compiler cache in its usual place (~/.cache/ccache) makes a second run rebuild little,
# also from another clone of the repository: paths are taken relative to the top folder.
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=true
fi

if [ "$mode" = normal ]; then
  build="${HVZP_BUILD:-$top/build}"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHVZP_TESTS=ON "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  cd "$build"
  ctest --output-on-failure -j "$jobs"
  exit 0
fi

build="${HVZP_SANITIZE_BUILD:-$top/build-sanitize}"
# Clang 16: the first Debian Clang that takes the suite's C++20 (lambdas capturing structured
# bindings), with libFuzzer and the sanitizer runtimes. It refuses such lambdas under
# -fopenmp, so this build runs the parallel loops on one thread (their results do not
# depend on the thread count).
CXX=clang++-16 cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Sanitize -DHVZP_SANITIZE=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_OpenMP=ON -DHVZP_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Reports go to files, so that those of programs run by the tests (whose output a test may
# read and not show) are kept. A huge allocation fails as std::bad_alloc, as it would
# without the sanitizer, so the programs' own handling of it is what is tested.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:allocator_may_return_null=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
# Leaks inside the system's graphics libraries (fontconfig and cairo under giza) are theirs.
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs") || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  for report in "$reports"/*; do
    echo "==== $report"
    cat "$report"
  done
  echo "Sanitizer reports were written (above): the run fails." >&2
  exit 1
fi
exit "$status"
