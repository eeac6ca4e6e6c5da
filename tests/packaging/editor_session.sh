#!/usr/bin/env bash
# One start of the interactive editor on $DISPLAY, for the package tests:
#   editor_session.sh SCREENSHOT TITLE COMMAND [ARG...]
# Runs the command in the current folder (its output to editor.log there), waits for a shown
# window named exactly TITLE, presses F12 over it until SCREENSHOT (where the editor writes it: in
# the mod folder it works in) shows the model, a minute at most, and ends the editor with shift+Q.
# Prints what went wrong, nothing when all went well; exit status 1 when the window never showed.
set -u
. "$(dirname "$0")/pictures.sh"
shot=$1 title=$2
shift 2
"$@" >>editor.log 2>&1 &
pid=$!

# The shown window with that name (the window system's name of a new window is not the editor's
# title for a moment, until its title bar sets it).
named() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && echo "$w" && return 0
  done
  return 1
}
w=
end=$((SECONDS + 60))
while [ $SECONDS -lt $end ]; do
  w=$(named "$title") && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
if [ -z "$w" ]; then
  names=$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sort -u | paste -sd '|')
  echo "no window titled '$title' (shown windows: ${names:-none})"
  kill $pid 2>/dev/null
  exit 1
fi

# F12 again until a screenshot shows the model: a key before the first frame is lost, and a
# screenshot before the view's first frame has a black view.
end=$((SECONDS + 60))
while [ $SECONDS -lt $end ]; do
  rm -f "$shot"
  xdotool mousemove --window "$w" 200 200 key F12
  for _ in $(seq 1 10); do [ -s "$shot" ] && break; sleep 0.5; done
  sleep 0.5 # the file written out
  [ -s "$shot" ] && shows_model "$shot" 16 32 && break
done
[ -s "$shot" ] || echo "no screenshot in $(dirname "$shot")"

xdotool mousemove --window "$w" 200 200 key shift+q
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
if kill -0 $pid 2>/dev/null; then
  echo "still running 20 s after shift+Q"
  kill $pid
else
  wait $pid || echo "ended with status $? after shift+Q"
fi
exit 0
