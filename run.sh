#!/usr/bin/env bash
# ./run.sh                      runs the shipped example
# ./run.sh PROGRAM [ARGUMENTS]  runs PROGRAM from the build in the current directory
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
# The build set only (compiler, CMake, giza, Qt, fonts); the tests are not built here.
"$top/scripts/install-deps" build >&2
build="${HVZP_BUILD:-$top/build}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHVZP_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
if [ $# -gt 0 ]; then
  program="$1"; shift
  # The installed tables and the launcher's data format, unless the user has chosen others.
  export NXSECTION="${NXSECTION:-$top/Tables/nxsection.dat}"
  export XXSECTION="${XXSECTION:-$top/Tables/xxsection.dat}"
  export MXSECTION="${MXSECTION:-$top/Tables/mxsection.dat}"
  export HVZP_TABLES="${HVZP_TABLES:-$top/Tables/}"
  export HVZP_FORMAT="${HVZP_FORMAT:-TEXT}"
  exec "$build/bin/$program" "$@"
fi
exec "$top/Examples/run-example" "$build/bin"
