#!/usr/bin/env bash
# make run: the client against the development stack. Starts orvan-devserver
# (which writes the client's config/app.cfg), waits until it listens, runs
# Orvan and stops the development server when the client has exited, also
# after handing over to the updater (which starts the client again).
#   scripts/run.sh <build folder> [arguments for Orvan...]
# HOSTILE=1 seeds other people's hostile texts as well (orvan-devserver --hostile).
# DEVSERVER_ARGS holds further arguments for orvan-devserver (the large seed).
set -uo pipefail

build="${1:-build}"
shift || true
bin="$build/bin"
state="$build/devserver"

mkdir -p "$state"
rm -f "$state/ready"
seed=()
[ -n "${HOSTILE:-}" ] && seed=(--hostile)
"$bin/orvan-devserver" --state-dir "$state" --write-config "$bin/config/app.cfg" \
  --ready-file "$state/ready" "${seed[@]}" ${DEVSERVER_ARGS:-} >"$state/devserver.log" 2>&1 &
server=$!
stop_server() {
  kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null
}
trap stop_server EXIT

# Ready within 30 s, or the server's log says why not.
for _ in $(seq 300); do
  [ -s "$state/ready" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "make run: orvan-devserver stopped; its log:" >&2
    cat "$state/devserver.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$state/ready" ]; then
  echo "make run: orvan-devserver did not get ready in 30 s (log: $state/devserver.log)" >&2
  exit 1
fi
echo "make run: development server ready (log: $state/devserver.log); sign in as 13800000001 with the password orvan123"
echo "make run: the SMS codes of sign-up and forgotten passwords are written to $state/sms-codes.txt"
# The web engine of the daily-log editor cannot use its sandbox as root.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
"$bin/Orvan" "$@"
status=$?

# The client hands over to ovupd for an update, which starts it again: the
# server stays while a program of this folder runs.
program_folder_busy() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink "$exe" 2>/dev/null)" in
      "$(realpath "$bin")/Orvan" | "$(realpath "$bin")/ovupd") return 0 ;;
    esac
  done
  return 1
}
while program_folder_busy; do
  sleep 1
done
exit $status
