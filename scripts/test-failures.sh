#!/usr/bin/env bash
# Prints, after a failed ctest run, what the failed tests reported (assertions,
# sanitizer reports, the names of failed cases), so that it is among the last
# lines of a long log. Usage: test-failures.sh <build dir>
set -u
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
echo "==== what the failed tests reported ===="
awk '
  /: Failure$|(ERROR|WARNING): [A-Za-z]+Sanitizer|runtime error:/ { left = 10; print; next }
  /^\[  FAILED  \] [A-Za-z]/ { left = 0; print; next }
  left > 0 && /^\[ *(RUN|OK|FAILED) / { left = 0 }
  left > 0 && !/\]\[(INFO|DEBUG)\] - / { print; left--; }
' "$log" | tail -n 80
