#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# jt605fw.exe through a whole update against jt605sim, driven by keyboard and
# mouse with xdotool on Xvfb: COM1 clicked in the port dialog, OK
# by Enter, the demo file typed into the file dialog, the download watched
# until the bar reaches 50 %, the success dialog's OK clicked. Passes when the
# program ends with status 0 after the success dialog and jt605sim reports the
# image installed, byte for byte the file's.
#   whole_update.sh JT605FW.EXE JT605SIM
# JT605FW_SCREENSHOT_DIR set: the port dialog, the progress window at 50 %
# and the success dialog are saved there as win32-*.png.
# WINEPREFIX is the caller's; the camera is mapped to COM20 of that prefix
# (COM1 to COM9 stay as the caller mapped them) and named with JT605FW_COM1.
set -euo pipefail
exe=$1
sim=$2
reader=$3
shots=${JT605FW_SCREENSHOT_DIR:-}
export WINEDEBUG=${WINEDEBUG:--all}
wine=${JT605FW_WINE:-wine}
caption="Norvo JT605 Zoom Camera Update Software"

source "$(dirname "$0")/../support/whole_update_run.sh"
fail() {
  echo "FAIL: $*" >&2
  [[ -n "${DISPLAY:-}" ]] && import -window root "$work/failure.png" 2>/dev/null && \
    { [[ -n "$shots" ]] && cp "$work/failure.png" "$shots/win32-failure.png" || true; }
  show_logs
  exit 1
}

# The caller's display (Wine's desktop belongs to it when a Wine server runs
# for the whole test run), else one of our own. The tests that make windows
# take turns, so the pictures show only this program.
if [[ -z "${DISPLAY:-}" ]]; then start_display 1280x800; fi

start_camera "$sim"
# The prefix's registry maps the port; the dosdevices link makes it live
# without restarting the Wine server.
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM20 /t REG_SZ /d "$work/camera" /f >/dev/null 2>&1
ln -sfn "$work/camera" "${WINEPREFIX:-$HOME/.wine}/dosdevices/com20"

# Listening before the program's first window appears.
"$wine" "$reader" >"$work/reader.log" 2>&1 &
reader_pid=$!
ended_by_exit+=("$reader_pid")

JT605FW_COM1=COM20 JT605FW_DEMO_DIR="Z:${work//\//\\}\\demo" "$wine" "$exe" >"$work/program.log" 2>&1 &
program_pid=$!
ended_by_exit+=("$program_pid")

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
count_visible() { [[ $(visible "$1" | wc -l) -ge $2 ]]; }
# Outer rectangle of an X window: x y width height.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# The dialog of the caption that is not the main window (the main window
# covers the screen).
dialog_window() {
  local id
  for id in $(visible "$caption"); do
    read -r _ _ w _ < <(geometry "$id")
    ((w < 1000)) && { echo "$id"; return 0; }
  done
  return 1
}
has_dialog() { dialog_window >/dev/null; }
# Clicks the middle of a control given in dialog units (x y w h) of a
# dialog whose client area is cw x ch units. With no window manager, the X
# window of a Wine window is its client area (no frame is drawn).
click_units() {
  local id=$1 cw=$2 ch=$3 x=$4 y=$5 w=$6 h=$7
  read -r wx wy ww wh < <(geometry "$id")
  xdotool mousemove $((wx + (2 * x + w) * ww / (2 * cw))) $((wy + (2 * y + h) * wh / (2 * ch))) click 1
}
shoot() { [[ -z "$shots" ]] || import -window root "$shots/$1.png"; }

# The port dialog (template 107, 154x111): COM1 by the mouse, OK by Enter.
wait_for 60 has_dialog || fail "no port dialog"
sleep 1
port=$(dialog_window)
click_units "$port" 154 111 10 30 35 10
sleep 0.5
shoot win32-port-dialog
xdotool key Return

# The file dialog: the demo file's name typed, Enter.
wait_for 90 count_visible "^Open$" 1 || fail "no file dialog"
sleep 1
xdotool type --delay 20 "$(basename "$firmware")"
xdotool key Return

# The progress window: the bar reaches x 159 of the client area at 50 %
# (looked at below the counter, whose glyphs are XORed over the bar).
wait_for 60 has_dialog || fail "no progress window"
progress=$(dialog_window)
bar_at_half() {
  read -r _ _ _ wh < <(geometry "$progress")
  local colour
  colour=$(import -window "$progress" -depth 8 -crop "1x1+159+$((wh - 14))" txt:- 2>/dev/null | tail -1)
  [[ "$colour" == *"#0000FF"* ]]
}
wait_for 300 bar_at_half || fail "the progress bar never reached 50 %"
shoot win32-progress-window

# The outcome: jt605sim ends after the end command, then the success dialog.
wait_for 300 test -s "$work/summary.json" || fail "the download did not end"
success_shown() { id=$(dialog_window) && [[ "$id" != "$progress" ]]; }
wait_for 60 success_shown || fail "no dialog after the download"
sleep 1
shoot win32-success-dialog
# Template 104, 185x67: button 1 "OK" at (73, 48), 40x14.
click_units "$(dialog_window)" 185 67 73 48 40 14

status=0
wait "$program_pid" || status=$?
((status == 0)) || fail "jt605fw.exe ended with status $status"
read_status=0
wait "$reader_pid" || read_status=$?
cat "$work/reader.log"
((read_status == 0)) || fail "the screen reader did not read it all (status $read_status)"
expect_installed || fail "the camera does not hold the file's image"
echo "installed; jt605fw.exe ended with status 0"
