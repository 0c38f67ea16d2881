#!/usr/bin/env bash
# Usage: staged-install-test.sh BUILD_DIR BUNDLE_INSTALL_DIR BIN_INSTALL_DIR
# Installs the build into a scratch DESTDIR and checks what a package would hold: the
# bundle with its resources where LV2_INSTALL_DIR says, the tool in the bin folder, no
# resource installed twice, and the staged tool reading its factory bank from the staged
# bundle (found relative to the program, not at the configured path).
set -euo pipefail
build=$1 bundle=$2 bindir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stage=$scratch/staged
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR=$stage cmake --install "$build" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "cmake --install"; }

for f in manifest.ttl tessivar.ttl presets.ttl tessivar.so factory.xml tessivarabout.html tessivarabout.css \
         default_0.png default_1.png default_2.png default_3.png default_4.png default_5.png; do
  [ -f "$stage$bundle/$f" ] || fail "the staged bundle lacks $f ($stage$bundle)"
done
[ -x "$stage$bindir/tessivar" ] || fail "no staged tool at $stage$bindir/tessivar"

# The LV2 bundle's resources are installed in it alone (a VST3 bundle carries its own,
# as its format has them inside).
duplicates=$(find "$stage" -type f \( -name '*.png' -o -name '*.html' -o -name '*.css' -o -name '*.xml' \) \
               -not -path '*.vst3/*' -printf '%f\n' | sort | uniq -d)
[ -z "$duplicates" ] || fail "installed more than once: $(echo $duplicates)"

# Moved as a whole, the staged tree still finds its own bundle: the lookup is relative
# to the program, so a package's files work wherever DESTDIR put them.
moved=$scratch/moved
mv "$stage" "$moved"
out=$("$moved$bindir/tessivar" presets) || fail "the staged tool's presets failed"
expected="bank: $moved$bundle/factory.xml"
last=$(printf '%s\n' "$out" | tail -n 1)
[ "$last" = "$expected" ] || fail "the staged tool read '${last#bank: }', not its staged bundle's factory.xml"
echo "PASS"
