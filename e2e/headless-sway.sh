#!/usr/bin/env bash
# Runs a command inside a Wayland session of its own, as xvfb-run does for X11: Debian's sway on
# wlroots' headless back end with its software renderer, one 1920 × 1080 output and a virtual
# keyboard as its only input device (e2e/wayland-keyboard.py). sway refuses to run as root:
# run as root, it runs as the unprivileged system user that scripts/setup.sh makes.
#   e2e/headless-sway.sh command [argument…]
# The command gets WAYLAND_DISPLAY (the socket's full path), SWAYSOCK, an XDG_RUNTIME_DIR of its
# own and no DISPLAY; the session ends with it, and its exit status is the command's.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: e2e/headless-sway.sh command [argument…]" >&2; exit 2; }

COMPOSITOR_USER=qlm-compositor
runtime=$(mktemp -d "${TMPDIR:-/tmp}/qlm-wayland-XXXXXX")
client_runtime=$runtime
as_compositor=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id -u "$COMPOSITOR_USER" >/dev/null 2>&1; then
    echo "e2e/headless-sway.sh: no user ${COMPOSITOR_USER} for the compositor: run scripts/setup.sh" >&2
    exit 1
  fi
  chown "$COMPOSITOR_USER:" "$runtime"
  as_compositor=(runuser -u "$COMPOSITOR_USER" --)
  # The session bus and others want a runtime folder of the command's own user.
  client_runtime=$(mktemp -d "${TMPDIR:-/tmp}/qlm-wayland-client-XXXXXX")
fi
chmod 700 "$runtime"

# Every window floats at the size it asks for, as on a stacking desktop, without borders, and a
# window whose activation the compositor accepts (a token from the student's input, such as a
# notification service passes on) comes forward, as on GNOME or KDE; sway's default only marks it.
cat >"$runtime/sway.conf" <<'EOF'
output HEADLESS-1 resolution 1920x1080 position 0 0
xwayland disable
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
focus_on_window_activation focus
EOF
chmod 644 "$runtime/sway.conf"

"${as_compositor[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$runtime/sway.conf" >"$runtime/sway.log" 2>&1 &
sway_pid=$!
keyboard_pid=
stop_sway() {
  if [ -n "$keyboard_pid" ]; then
    kill -TERM "$keyboard_pid" 2>/dev/null || true
    wait "$keyboard_pid" 2>/dev/null || true
  fi
  kill -TERM "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
  rm -rf "$runtime" "$client_runtime"
}
trap stop_sway EXIT

# sway names its IPC socket after its own process id, which runuser's child has.
for _ in $(seq 1 100); do
  socket=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*.sock' -print -quit)
  display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' -quit)
  [ -n "$socket" ] && [ -n "$display" ] && break
  if ! kill -0 "$sway_pid" 2>/dev/null; then
    echo "e2e/headless-sway.sh: sway did not start:" >&2
    cat "$runtime/sway.log" >&2
    exit 1
  fi
  sleep 0.1
done
[ -n "$socket" ] && [ -n "$display" ] || { echo "e2e/headless-sway.sh: sway did not open its sockets" >&2; cat "$runtime/sway.log" >&2; exit 1; }

# A keyboard for the seat, which has no input devices: without one no window ever has the keyboard
# focus, GTK's windows never become active and the clipboard reaches no one. It has a US PC
# keyboard's keymap, as the keys the journeys press (e2e/wayland-keyboard.py) have.
env WAYLAND_DISPLAY="$runtime/$display" XDG_RUNTIME_DIR="$client_runtime" \
  /usr/bin/python3 "$(dirname "$0")/wayland-keyboard.py" hold &
keyboard_pid=$!
for _ in $(seq 1 100); do
  SWAYSOCK="$socket" swaymsg -t get_seats 2>/dev/null | grep -Eq '"capabilities": [2367],' && break
  sleep 0.1
done

status=0
env -u DISPLAY WAYLAND_DISPLAY="$runtime/$display" XDG_RUNTIME_DIR="$client_runtime" SWAYSOCK="$socket" "$@" || status=$?
exit "$status"
