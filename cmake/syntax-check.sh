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
"$@" || exit $?
if [ -n "$object" ]; then
  : >"$object"
fi
