#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked with dpkg-deb into a scratch root, its
# programs run from a folder outside the source tree (so the sample and everything else must be
# found from the installed tree), and its files checked with Debian's and freedesktop's tools.
#   test_deb.sh PACKAGE.deb LINTIAN_NOTES.md
set -u
deb=$1
notes=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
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
# picture where the command line named it. The view must not be blank.
not_blank() {
  local sd
  sd=$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
  awk -v s="$sd" 'BEGIN { exit !(s > 0.05) }'
}
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$bin/lacquer" --render x11.png --angles 20,30,0 >render.log 2>&1
st=$?
if [ $st -eq 0 ] && not_blank x11.png; then ok "--render under Xvfb from $work"; else fail "--render under Xvfb: status $st: $(tail -3 render.log)"; fi
[ -e "$sample/x11.png" ] && fail "--render wrote into the sample folder"

# Without DISPLAY the program chooses its display-less backend at run time.
env -u DISPLAY "$bin/lacquer" --render nodisplay.png --angles 20,30,0 >nodisplay.log 2>&1
st=$?
if [ $st -eq 0 ] && not_blank nodisplay.png; then
  ok "--render with DISPLAY unset"
else
  fail "--render with DISPLAY unset: status $st: $(tail -3 nodisplay.log)"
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
if desktop-file-validate "$root/usr/share/applications/lacquer.desktop"; then ok "desktop file valid"; else fail "desktop-file-validate"; fi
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
