#!/usr/bin/env bash
# Takes pictures of the windows a user meets, each on a virtual X display of
# its own without a window manager or compositing manager, against the
# development server: the login pages, the main window's tabs, the chats, the
# message manager, the settings pages, the work page and reader, the file
# dialog. The pictures land in <build dir>/screenshots (tour-*.png show the
# screen around a window over a plain desktop, tour-*-over-*.png a window
# over another one; the others the window alone).
# Usage: screenshots.sh [build dir]   (after make build)
set -euo pipefail
build="${1:-build}"
[ -x "$build/bin/Orvan" ] || { echo "screenshots.sh: no $build/bin/Orvan; run make build first" >&2; exit 1; }
status=0
ctest --test-dir "$build" -R '^(GuiEndToEndTest|WindowTourTest)$' --output-on-failure || status=$?
echo "pictures in $build/screenshots:"
ls "$build"/screenshots/tour-*.png "$build"/screenshots/{login,main-window,chat-window,reader-window,bulletin-editor}*.png \
  2>/dev/null || true
exit "$status"
