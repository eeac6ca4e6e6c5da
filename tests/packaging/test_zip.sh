#!/usr/bin/env bash
# The Windows zip as a user gets it: its file list against the manifest kept beside this script
# (nothing from the build folder, no debug files), its texts with Windows line ends, then
# unpacked into the drive of a fresh Wine prefix and run under Xvfb from another folder: the
# editor opens the sample beside it, and a car given by its Windows path (its own F12 screenshots
# show the model), and the importer converts a small OBJ.
#   test_zip.sh PACKAGE.zip MANIFEST
set -u
zip=$1
manifest=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pictures.sh"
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
# The title shows the major and minor version: "2.0" of "lacquer 2.0.0 ...".
version_short=$(sed -E 's/^lacquer ([0-9]+\.[0-9]+)\..*/\1/' <<<"$version")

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

# The editor on Xvfb, started from the work folder (no lacquer.ini there) twice: without a path
# it opens the sample beside it, and with a Windows path (drive letter, backslashes, a space) it
# opens that car, a copy of the sample elsewhere. Each time it is found by its title, which names
# the shader file, and its F12 screenshot, written into the mod folder it works in, must show the
# model.
car="$tmp/my car"
cp -r "$app/sample" "$car"
carPath="$car/models/car.kmf"
carPath="Z:${carPath//\//\\}"
title="Lacquer shader editor v$version_short - models/edit.shd"
exe="C:\\$top\\lacquer.exe"
sampleShot=$app/sample/sshot_lacquer.tga
carShot=$car/sshot_lacquer.tga
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  session=$0 title=$1 exe=$2
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
  "$session" "$3" "$title" wine "$exe" >sample.log 2>&1
  "$session" "$4" "$title" wine "$exe" "$5" >car.log 2>&1
' "$here/editor_session.sh" "$title" "$exe" "$sampleShot" "$carShot" "$carPath" >xvfb.log 2>&1

# A start went well when its session said nothing and its last screenshot shows the model.
#   judge_start WHAT SCREENSHOT SESSION_LOG
judge_start() {
  local said
  said=$(tr '\n' ' ' <"$3" 2>/dev/null)
  if [ -n "$said" ]; then
    fail "$1: $said $(grep -v '^OpenGL extensions' editor.log xvfb.log 2>/dev/null | tail -3)"
  elif shows_model "$2" 16 32; then
    ok "$1 (the model covers $(model_share "$2" 16 32) of its columns)"
  else
    fail "$1: no model in the view (share of its columns: $(model_share "$2" 16 32))"
  fi
}
judge_start "editor on the sample from another folder" "$sampleShot" sample.log
judge_start "editor on $carPath from another folder" "$carShot" car.log
exit $status
