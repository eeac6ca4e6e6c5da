#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked with dpkg-deb into a scratch root, its
# programs run from a folder outside the source tree (so the sample and everything else must be
# found from the installed tree), and its files checked with Debian's and freedesktop's tools.
#   test_deb.sh PACKAGE.deb LINTIAN_NOTES.md
set -u
deb=$1
notes=$2
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
. "$here/pictures.sh"
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok: $*"; }

tmp=$(mktemp -d /tmp/lacquer_deb_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }
bin=$root/usr/bin
sample=$root/usr/share/lacquer/sample
work=$tmp/elsewhere
mkdir -p "$work"
cd "$work"
version=$(dpkg-deb -f "$deb" Version)

# Version lines: the package's version, then the commit when the build knew it.
for p in lacquer lacquer-import; do
  line=$("$bin/$p" --version)
  if grep -Eqx "$p $version( \(commit [0-9a-f]+(-modified)?\))?" <<<"$line"; then ok "$line"; else fail "$p --version said '$line'"; fi
done

# Nothing of the build machine's paths in the programs: they find their files from their own place.
for p in lacquer lacquer-import; do
  if grep -aqF "$src" "$bin/$p"; then fail "$p holds the source path $src"; else ok "$p holds no build path"; fi
done

# The installed sample's shaders check clean.
out=$("$bin/lacquer" --check "$sample/models/edit.shd" 2>&1)
st=$?
if [ $st -eq 0 ]; then ok "--check on the installed sample"; else fail "--check on the installed sample: status $st: $out"; fi

# A picture from a folder without settings: the program works on its own sample and writes the
# picture where the command line named it. The view must show the model.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$bin/lacquer" --render x11.png --angles 20,30,0 >render.log 2>&1
st=$?
if [ $st -eq 0 ] && shows_model x11.png; then ok "--render under Xvfb from $work"; else fail "--render under Xvfb: status $st: $(tail -3 render.log)"; fi
[ -e "$sample/x11.png" ] && fail "--render wrote into the sample folder"

# Without DISPLAY the program chooses its display-less backend at run time: on its own sample,
# and on a model given by its path.
env -u DISPLAY "$bin/lacquer" --render nodisplay.png --angles 20,30,0 >nodisplay.log 2>&1
st=$?
if [ $st -eq 0 ] && shows_model nodisplay.png; then
  ok "--render with DISPLAY unset"
else
  fail "--render with DISPLAY unset: status $st: $(tail -3 nodisplay.log)"
fi
env -u DISPLAY "$bin/lacquer" --render bypath.png "$sample/models/car.kmf" --angles 20,30,0 >bypath.log 2>&1
st=$?
if [ $st -eq 0 ] && shows_model bypath.png; then
  ok "--render of the sample's models/car.kmf given by its path, DISPLAY unset"
else
  fail "--render of $sample/models/car.kmf with DISPLAY unset: status $st: $(tail -3 bypath.log)"
fi

# A shader file given by its path, as the desktop entry's %f passes it (a double click in a file
# manager), from a folder outside the mod: the editor opens it, its title names it, and its F12
# screenshot (in the mod's folder) shows the model the mod's lacquer.ini names. A start without a
# path opens the installed sample, whose title names models/edit.shd: the file here is a copy of
# the sample in a folder with a space, with its shader file under a name of its own.
mine="$tmp/my car"
cp -r "$sample" "$mine"
mv "$mine/models/edit.shd" "$mine/models/paint job.shd"
title="Lacquer shader editor v${version%.*} - models/paint job.shd"
said=$(XDG_CONFIG_HOME=$tmp/config xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  "$here/editor_session.sh" "$mine/sshot_lacquer.tga" "$title" "$bin/lacquer" "$mine/models/paint job.shd" 2>&1)
if [ -z "$said" ] && shows_model "$mine/sshot_lacquer.tga" 16 32; then
  ok "the editor on a shader file given by its path: '$title', the model shown"
else
  fail "the editor on $mine/models/paint job.shd: ${said:-no model in its screenshot} $(tail -3 editor.log)"
fi

# The importer on a small model, and its shader file checked by the editor.
cat >cube.obj <<'OBJ'
mtllib cube.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
usemtl paint
f 1 2 3 4
f 5 8 7 6
f 1 5 6 2
f 2 6 7 3
f 3 7 8 4
f 4 8 5 1
OBJ
printf 'newmtl paint\nKd 0.8 0.1 0.1\n' >cube.mtl
mkdir -p mod/models
out=$("$bin/lacquer-import" cube.obj mod/models/edit.kmf 2>&1)
st=$?
if [ $st -eq 0 ] && [ -s mod/models/edit.kmf ] && [ -s mod/models/edit.shd ]; then
  ok "lacquer-import: $(head -1 <<<"$out")"
  "$bin/lacquer" --check mod/models/edit.shd >/dev/null 2>&1 || fail "the imported shader file does not check clean"
else
  fail "lacquer-import: status $st: $out"
fi

# Lintian: no errors, and every warning explained under "Accepted" in the notes.
lint=$(lintian --tag-display-limit 0 "$deb" 2>&1)
if grep -q '^E:' <<<"$lint"; then fail "lintian errors:"; grep '^E:' <<<"$lint"; fi
while read -r tag; do
  if sed -n '/^## Accepted/,$p' "$notes" | grep -q "\`$tag\`"; then ok "lintian warning $tag explained in the notes"; else fail "lintian warning not in $notes: $tag"; fi
done < <(grep '^W:' <<<"$lint" | awk '{print $3}' | sort -u)

# Desktop entry, file types, icons, manual pages.
desktop=$root/usr/share/applications/lacquer.desktop
if desktop-file-validate "$desktop"; then ok "desktop file valid"; else fail "desktop-file-validate"; fi
# The menu entry and a file manager hand the program the file (%f, or %F for several), and it is
# offered for every file type the package installs.
if grep -Eq '^Exec=lacquer( .*)? %[fF]( |$)' "$desktop"; then ok "desktop entry passes the file: $(grep '^Exec=' "$desktop")"; else fail "desktop entry: $(grep '^Exec=' "$desktop") passes no file"; fi
offered=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
installed=$(grep -o '<mime-type type="[^"]*"' "$root/usr/share/mime/packages/lacquer.xml" | sed 's/.*type="//; s/"$//' | sort)
if [ -n "$installed" ] && [ "$offered" = "$installed" ]; then
  ok "desktop entry offered for $(paste -sd ' ' <<<"$installed")"
else
  fail "desktop entry's MimeType ($(paste -sd ';' <<<"$offered")) is not the installed types ($(paste -sd ';' <<<"$installed"))"
fi
mkdir -p mime/packages
cp "$root/usr/share/mime/packages/lacquer.xml" mime/packages/
if update-mime-database mime >/dev/null 2>&1 && grep -q '^[0-9]*:text/x-lacquer-shader:\*\.shd$' mime/globs2 &&
   grep -q '^[0-9]*:model/x-lacquer-kmf:\*\.kmf$' mime/globs2; then ok "file types of .shd and .kmf"; else fail "shared-mime-info entry"; fi
for n in 48 128 256; do
  icon=$root/usr/share/icons/hicolor/${n}x${n}/apps/lacquer.png
  size=$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null)
  case "$size" in "${n}x${n} srgba"*|"${n}x${n} rgba"*) ok "icon $n: $size" ;; *) fail "icon $n: '$size'" ;; esac
done
for page in lacquer lacquer-import; do
  f=$root/usr/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$f" 2>&1 >/dev/null)
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$f" 2>/dev/null)
  if [ -z "$warnings" ] && grep -q "^NAME" <<<"$text"; then ok "man page $page"; else fail "man page $page: ${warnings:-no text}"; fi
done

# Nothing outside the program's own places.
stray=$(cd "$root" && find . -type f | grep -Ev '^\./usr/(bin/lacquer(-import)?|share/(lacquer|doc/lacquer|man/man1|applications|mime/packages|icons/hicolor/[0-9]+x[0-9]+/apps)/)')
[ -z "$stray" ] || fail "files in unexpected places: $stray"
exit $status
