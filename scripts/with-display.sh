#!/usr/bin/env bash
# Runs a command with an X display: the current one if there is one, otherwise
# a private Xvfb started for the command and stopped after it.
set -euo pipefail
if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
if [[ -n ${DISPLAY:-} ]] && ! command -v xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
fifo=$(mktemp -u)
mkfifo "$fifo"
# -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset +extension GLX 3>"$fifo" 2>/dev/null &
xvfb_pid=$!
stop_server() {
  kill "$xvfb_pid" 2>/dev/null || true
  # A SIGTERM that lands just before Xvfb goes to sleep is seen only when it wakes, minutes
  # later: give it two seconds, then end it for sure.
  for _ in $(seq 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -9 "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$fifo"
}
trap stop_server EXIT
read -r -t 30 display_number <"$fifo" || { echo "with-display: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"
"$@"
