#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, as xvfb-run does, but the
# server picks a free display number itself (Xvfb -displayfd) and reports it
# once it accepts connections: tests started at the same moment never race
# for one number, nor end up on another test's server.
# Usage: test-xvfb.sh [Xvfb options...] -- command [arguments...]
set -u
server=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  server+=("$1")
  shift
done
[ $# -gt 1 ] || { echo "usage: test-xvfb.sh [Xvfb options...] -- command [arguments...]" >&2; exit 2; }
shift

dir="$(mktemp -d "${TMPDIR:-/tmp}/orvan-xvfb.XXXXXX")" || exit 2
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server takes every cookie of its file whatever display the entry names;
# the client looks its display's entry up, added once the number is known.
export XAUTHORITY="$dir/Xauthority"
cookie="$(mcookie)"
touch "$XAUTHORITY"
xauth -q add :0 . "$cookie" || exit 2
mkfifo "$dir/display" || exit 2
Xvfb -displayfd 3 -auth "$XAUTHORITY" "${server[@]}" 3>"$dir/display" 2>"$dir/Xvfb.log" &
xvfb=$!
# The number comes when the server is ready; end of file when it failed.
read -r number < "$dir/display"
if [ -z "$number" ]; then
  echo "test-xvfb: Xvfb did not start:" >&2
  cat "$dir/Xvfb.log" >&2
  exit 2
fi
xauth -q add ":$number" . "$cookie" || exit 2
DISPLAY=":$number" "$@"
