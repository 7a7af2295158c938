#!/usr/bin/env bash
# The window under a virtual display, played with sent input: a page key shows the page (the
# tracker finds it), the screenshot key writes a frame, a click taps; Escape quits it, and the
# recording it wrote plays back headless to the same log.
# Usage: tests/helpers/window-xvfb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x720x24 >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1
"$build/storybook" window --start ARBook --data-dir "$work/data" --record "$work/played.session" >"$work/log" 2>&1 &
app=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^storybook$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "window: none opened"; cat "$work/log"; exit 1; }
sleep 1
xdotool key --window "$window" 0   # the tenth page: the full book's volleyball page
sleep 1.5
xdotool key --window "$window" F12 # a screenshot
sleep 1
xdotool mousemove --window "$window" 640 360 click 1 # the tap that Grom waits for
sleep 2.5
xdotool key --window "$window" Escape
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
    echo "window: Escape did not quit"
    kill -TERM "$app" # a quit request, as closing the window is
    wait "$app" || true
    exit 1
fi
wait "$app" || { echo "window: exit $?"; cat "$work/log"; exit 1; }
app=""
grep -q "Trackable ZV4_VolleyballBook found" "$work/log" || { echo "window: the page key showed no page"; cat "$work/log"; exit 1; }
grep -q "Screenshot saved" "$work/log" || { echo "window: no screenshot"; cat "$work/log"; exit 1; }
grep -q "page show ZV4_VolleyballBook" "$work/played.session" || { echo "window: not recorded"; exit 1; }
"$build/storybook" play "$work/played.session" >"$work/replayed" 2>&1 || { echo "window: replay failed"; cat "$work/replayed"; exit 1; }
if ! diff <(grep -v -e "^window: " -e "^Screenshot saved" "$work/log") <(grep -v " passed, " "$work/replayed"); then
    echo "window: the recording does not replay to the same log"
    exit 1
fi
echo "window: page shown, screenshot written, tap taken, Escape quit, recording replays to the same log"
