#!/bin/sh
# Compiler launcher of the header check: runs the compile it is given (with -fsyntax-only, which
# writes no object) and then creates the empty object file the build expects, so that the check
# of an unchanged header is not run again. Usage: syntax-check.sh <compiler command...>
object=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then
    object="$argument"
  fi
  previous="$argument"
done
# ccache's depend mode: on a miss it takes the dependencies from the compiler's own -MD output
# instead of running the preprocessor first (about a quarter of a header's check). The unit only
# includes its header by a path from src/, so a clone in another folder still hits.
CCACHE_DEPEND=1
export CCACHE_DEPEND
"$@" || exit $?
if [ -n "$object" ]; then
  : >"$object"
fi
