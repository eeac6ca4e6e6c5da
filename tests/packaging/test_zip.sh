#!/usr/bin/env bash
# The Windows zip as a user gets it: its file list against the manifest kept beside this script
# (nothing from the build folder, no debug files), its texts with Windows line ends, then
# unpacked into the drive of a fresh Wine prefix and run under Xvfb from another folder: the
# editor opens the sample beside it (its own F12 screenshot shows the model) and the importer
# converts a small OBJ.
#   test_zip.sh PACKAGE.zip MANIFEST
set -u
zip=$1
manifest=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok: $*"; }

tmp=$(mktemp -d /tmp/lacquer_zip_XXXXXX)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k >/dev/null 2>&1; rm -rf "$tmp"; }
trap cleanup EXIT

top=$(basename "$zip" .zip)
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$top/||" | sort)
if diff <(grep -v '^#' "$manifest" | sed '/^$/d' | sort) <(cat <<<"$listed"); then
  ok "file list matches the manifest"
else
  fail "file list differs from $manifest (< manifest, > zip)"
fi

# Fresh prefix; the zip unpacked into its drive C:.
wine wineboot -i >/dev/null 2>&1 </dev/null
drive=$WINEPREFIX/drive_c
unzip -q "$zip" -d "$drive" || { echo "FAIL: unzip"; exit 1; }
app=$drive/$top
for t in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt shader-format.txt; do
  lines=$(wc -l <"$app/$t")
  crlf=$(grep -c $'\r$' "$app/$t")
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] && ok "$t has Windows line ends" || fail "$t: $crlf of $lines lines end in CR LF"
done

work=$drive/work
mkdir -p "$work"
cd "$work"
version=$(wine "C:\\$top\\lacquer.exe" --version 2>/dev/null | tr -d '\r')
grep -Eq '^lacquer [0-9]+\.[0-9]+\.[0-9]+' <<<"$version" && ok "$version" || fail "lacquer.exe --version said '$version'"

# The importer on a small model, from the work folder.
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n' >quad.obj
out=$(wine "C:\\$top\\lacquer-import.exe" quad.obj quad.kmf 2>&1 | tr -d '\r')
if [ -s quad.kmf ] && [ -s quad.shd ]; then ok "lacquer-import.exe: $(head -1 <<<"$out")"; else fail "lacquer-import.exe: $out"; fi

# The editor without a display: Wine's desktop, started by the first program of the session
# (here --version, the importer and this run), has no display driver and refuses every window.
# The editor says so once and ends, instead of failing at each window and running on unseen.
out=$(DISPLAY= timeout 30 wine "C:\\$top\\lacquer.exe" 2>&1 | tr -d '\r')
if grep -q "this desktop refuses windows" <<<"$out" && ! grep -q "can't create the native window" <<<"$out"; then
  ok "lacquer.exe without a display: $(grep -m1 "refuses windows" <<<"$out")"
else
  fail "lacquer.exe without a display: $(head -3 <<<"$out")"
fi
# That desktop lives while any program of the session does, and a program started on the test's
# display would share it: the session ends before the editor is started on Xvfb.
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1

# The editor started from the work folder (no lacquer.ini there): it opens the sample beside it,
# where its F12 screenshot goes. The screenshot's view area must show the model.
shot=$app/sample/sshot_lacquer.tga
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
  wine "C:\\'"$top"'\\lacquer.exe" >editor.log 2>&1 &
  for i in $(seq 1 120); do
    w=$(xdotool search --name "^Vireo$" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 1
  done
  [ -n "$w" ] || { echo "no editor window"; exit 1; }
  # F12 again every few seconds until the screenshot is there: a loaded machine may take long
  # before the first frame, and a key before it is lost.
  for i in $(seq 1 12); do
    xdotool mousemove --window "$w" 200 200 key F12
    for j in 1 2 3 4 5; do [ -s "'"$shot"'" ] && break 2; sleep 1; done
  done
  xdotool mousemove --window "$w" 200 200 key shift+q
  sleep 2
' >xvfb.log 2>&1
if [ -s "$shot" ]; then
  sd=$(convert "$shot" -crop 768x576+16+32 -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
  awk -v s="$sd" 'BEGIN { exit !(s > 0.05) }' && ok "editor on the sample from another folder (view deviation $sd)" ||
    fail "the editor's view is blank (deviation $sd)"
else
  fail "no screenshot from the editor started in $work: $(cat xvfb.log editor.log 2>/dev/null | tail -5)"
fi
exit $status
