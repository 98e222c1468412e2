#!/usr/bin/env bash
# Runs every test program of a built suite several rounds in one process
# (--gtest_repeat), so that a test which holds only in a fresh process shows
# up: state left by its first round, a static torn down twice, a window or a
# thread still there at the next round.
# Usage: test-repeat.sh <build dir> [rounds (3)] [jobs (nproc)] [programs|files|both (both)] [names]
#   programs: each test program started under its own name, as a person
#             would start it (on a virtual X server when one of its files
#             needs one): it runs each of its files in a process of its own,
#             with that file's environment;
#   files:    each ctest entry (one test file of a program) as ctest starts it;
#   names:    only the programs and entries whose names match this
#             extended regular expression.
# Each entry's run gets its environment, working folder and launcher (the
# virtual X server), and a time limit of 300 s a round and file. The logs go to
# <build dir>/Testing/repeat/; the failed runs are listed at the end, and the
# script fails if any did.
set -u
build="$(cd "${1:?usage: test-repeat.sh <build dir> [rounds] [jobs] [programs|files|both]}" && pwd)" || exit 2
rounds="${2:-3}"
jobs="${3:-$(nproc)}"
mode="${4:-both}"
names="${5:-}"
case "$mode" in programs | files | both) ;; *) echo "test-repeat: unknown mode $mode" >&2; exit 2 ;; esac
logs="$build/Testing/repeat"
rm -rf "$logs"
mkdir -p "$logs" || exit 2

# The entries as ctest lists them: "<n>: Test command: ...", "<n>: Working
# Directory: ...", "<n>:  VAR=value" lines.
listing="$logs/entries.txt"
(cd "$build" && ctest -N -V) >"$listing" || exit 2

declare -A command dir env timeout
while IFS= read -r line; do
  [[ "$line" =~ ^([0-9]+):\ (.*)$ ]] || continue
  n="${BASH_REMATCH[1]}" rest="${BASH_REMATCH[2]}"
  case "$rest" in
  "Test command: "*) command[$n]="${rest#Test command: }" ;;
  "Working Directory: "*) dir[$n]="${rest#Working Directory: }" ;;
  " "*=*) env[$n]+="${rest# }"$'\n' ;;
  esac
done <"$listing"
while IFS= read -r line; do
  [[ "$line" =~ ^\ *Test\ +#([0-9]+):\ +([^ ]+) ]] && name[${BASH_REMATCH[1]}]="${BASH_REMATCH[2]}"
done <"$listing"
# Time limits are not listed: 300 s (the entries' default) per round and
# test file.
perFile=$((300 * rounds))

# One run: <log name> <seconds> <working folder> <environment lines> <command words>...
run() {
  local what="$1" log="$logs/$1.log" limit="$2" where="$3" vars="$4"
  shift 4
  local assignments=()
  while IFS= read -r var; do
    [ -n "$var" ] && assignments+=("$var")
  done <<<"$vars"
  local started=$SECONDS
  if (cd "$where" && env "${assignments[@]}" timeout --kill-after=30 "$limit" "$@" --gtest_repeat="$rounds") \
    >"$log" 2>&1; then
    echo "passed  $what ($((SECONDS - started)) s)"
  else
    local code=$? cases
    # One write, so that runs ending together do not mix their lines.
    cases="$(grep -E '^\[  FAILED  \] [^ ]+(, where .*)?$' "$log" | sed -e 's/, where .*//' -e 's/^\[  FAILED  \]/       /' |
      sort -u | head -n 20)"
    printf '%s\n' "FAILED  $what ($((SECONDS - started)) s, exit $code): $log${cases:+$'\n'$cases}"
  fi
}

declare -A programDir programLauncher programFiles
queue=()
for n in "${!command[@]}"; do
  eval "words=(${command[$n]})"
  # The test file's link and what follows it; entries that start no test
  # program (scripts) are left out.
  launcher=() link="" extra=()
  for w in "${words[@]}"; do
    if [ -z "$link" ] && [ -L "$w" ] && [ "$(dirname "$w")" = "$build/tests" ]; then
      link="$w"
    elif [ -z "$link" ]; then
      launcher+=("$w")
    else
      extra+=("$w")
    fi
  done
  [ -n "$link" ] || continue
  if [ "$mode" != programs ] && [[ "${name[$n]}" =~ $names ]]; then
    queue+=("file:$n")
  fi
  program="$(readlink -f "$link")"
  programDir[$program]="${dir[$n]}"
  programFiles[$program]=$((${programFiles[$program]:-0} + 1))
  if [ ${#launcher[@]} -gt 0 ]; then
    programLauncher[$program]="$(printf '%q ' "${launcher[@]}")"
  fi
done
if [ "$mode" != files ]; then
  for program in "${!programDir[@]}"; do
    [[ "$(basename "$program")" =~ $names ]] && queue+=("program:$program")
  done
fi

echo "test-repeat: ${#queue[@]} run(s) of $rounds round(s) each, $jobs at a time ($(date '+%F %T'))"
results="$logs/results.txt"
: >"$results"
started=$SECONDS
for item in "${queue[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  case "$item" in
  file:*)
    n="${item#file:}"
    eval "words=(${command[$n]})"
    run "${name[$n]}" "$perFile" "${dir[$n]}" "${env[$n]}" "${words[@]}" >>"$results" &
    ;;
  program:*)
    program="${item#program:}"
    eval "launcher=(${programLauncher[$program]:-})"
    run "$(basename "$program")" $((perFile * programFiles[$program])) "${programDir[$program]}" "" \
      "${launcher[@]}" "$program" >>"$results" &
    ;;
  esac
done
wait
failed="$(grep -c '^FAILED' "$results")"
echo "test-repeat: $(grep -c '^passed' "$results") passed, $failed failed in $((SECONDS - started)) s"
grep -v '^passed' "$results"
[ "$failed" -eq 0 ]
