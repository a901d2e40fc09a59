#!/usr/bin/env bash
# ./run.sh                      runs the shipped example
# ./run.sh PROGRAM [ARGUMENTS]  runs PROGRAM from the build in the current directory
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps" >&2
build="${HVZP_BUILD:-$top/build}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
if [ $# -gt 0 ]; then
  program="$1"; shift
  # The installed tables, unless the user has chosen others.
  export NXSECTION="${NXSECTION:-$top/Tables/nxsection.dat}"
  export XXSECTION="${XXSECTION:-$top/Tables/xxsection.dat}"
  export MXSECTION="${MXSECTION:-$top/Tables/mxsection.dat}"
  export HVZP_TABLES="${HVZP_TABLES:-$top/Tables/}"
  exec "$build/bin/$program" "$@"
fi
exec "$top/Examples/run-example" "$build/bin"
