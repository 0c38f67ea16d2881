#!/usr/bin/env bash
# Runs lv2bench on the Tessivar LV2 bundle (its default program, and the same at
# Filter Order 2) beside Calf Vintage Delay in one run, and writes the realtime
# factors into the "lv2bench" section of docs/performance.md.
#
# Usage: bench/lv2/run-lv2bench.sh [BUILD_DIR]     (default: build)
#   FRAMES=N   frames per measurement (default 8388608, about 175 s of audio: the
#              filter takes its order at the first coefficient step, which at the
#              default Step Time of 0 comes about 26 s into a run, so a short run
#              measures a second-order filter)
#   BLOCK=N    frames per run() call (default 512)
#   REPEAT=N   measurements per plug-in, the best is kept (default 3)
# Calf comes with `scripts/install-deps --bench`; without it only Tessivar is measured.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
frames=${FRAMES:-8388608}
block=${BLOCK:-512}
repeat=${REPEAT:-3}
rate=48000   # lv2bench instantiates every plug-in at 48 kHz

tessivar_uri=urn:vellacor:tessivar
calf_uri=http://calf.sourceforge.net/plugins/VintageDelay
bundle="$build/lv2/tessivar.lv2"
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle in $bundle: build first" >&2; exit 1; }
command -v lv2bench >/dev/null || { echo "lv2bench missing (Debian package lilv-utils)" >&2; exit 1; }

# lv2bench runs every plug-in at its port defaults. For the Filter Order 2 run a
# copy of the bundle carries that default; nothing else differs.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/default" "$work/order2"
cp -r "$bundle" "$work/default/"
cp -r "$bundle" "$work/order2/"
python3 - "$work/order2/tessivar.lv2/tessivar.ttl" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
port = re.compile(r'(lv2:symbol "filter_order" ;\s*lv2:name "[^"]*" ;\s*lv2:default )[0-9.eE+-]+')
text, n = port.subn(r'\g<1>2.0', text)
if n != 1:
    sys.exit("filter_order port not found in " + path)
open(path, "w").write(text)
PY

# Seconds for $frames frames, the best of $repeat runs.
measure() {
    local lv2_path=$1 uri=$2 best="" t
    for _ in $(seq "$repeat"); do
        t=$(LV2_PATH="$lv2_path" lv2bench -n "$frames" -b "$block" "$uri" 2>/dev/null |
            awk -v uri="$uri" '$NF == uri { print $(NF-1) }')
        [ -n "$t" ] || return 1
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
factor() { awk -v f="$frames" -v r="$rate" -v t="$1" 'BEGIN { printf "%.1f", (f / r) / t }'; }

t_default=$(measure "$work/default" "$tessivar_uri") || { echo "lv2bench could not run Tessivar" >&2; exit 1; }
t_order2=$(measure "$work/order2" "$tessivar_uri") || { echo "lv2bench could not run Tessivar" >&2; exit 1; }
calf_line="| Calf Vintage Delay | not installed (\`scripts/install-deps --bench\`) | |"
t_calf=""
if t_calf=$(measure "/usr/lib/lv2" "$calf_uri"); then
    calf_line="| Calf Vintage Delay (defaults) | $(factor "$t_calf") | $t_calf |"
fi

f_default=$(factor "$t_default")
f_order2=$(factor "$t_order2")
verdict_default=$(awk -v f="$f_default" 'BEGIN { print (f >= 150) ? "met" : "NOT met" }')
verdict_order2="not measured (no Calf)"
if [ -n "$t_calf" ]; then
    verdict_order2=$(awk -v a="$t_order2" -v b="$t_calf" 'BEGIN { print (a <= b) ? "met" : "NOT met" }')
fi

section=$(cat <<MD
<!-- BEGIN lv2bench -->
## LV2 plug-in (lv2bench)

Written by \`bench/lv2/run-lv2bench.sh\` on $(date -u +%Y-%m-%d) ($(uname -m), $(nproc) cores):
lv2bench $(lv2bench --version 2>/dev/null | head -1 | awk '{print $NF}'), $frames frames at $rate Hz in runs of $block,
best of $repeat. The realtime factor is audio time over processing time. Each run starts
a fresh instance; the filter takes its order at the first coefficient step (about 26 s
into a run at the default Step Time), so the runs are long enough to be dominated by the
filter at its set order.

| plug-in | realtime factor | seconds |
|---|---|---|
| Tessivar, default program | $f_default | $t_default |
| Tessivar, Filter Order 2 | $f_order2 | $t_order2 |
$calf_line

Targets: default program at least 150 times real time: **$verdict_default**.
Filter Order 2 at least as fast as Calf Vintage Delay: **$verdict_order2**.
<!-- END lv2bench -->
MD
)

doc=docs/performance.md
[ -f "$doc" ] || printf '# Performance\n\nEach section below is written by the bench script it names.\n' >"$doc"
python3 - "$doc" "$section" <<'PY'
import re, sys
path, section = sys.argv[1], sys.argv[2]
text = open(path).read()
block = re.compile(r'<!-- BEGIN lv2bench -->.*?<!-- END lv2bench -->', re.S)
if block.search(text):
    text = block.sub(lambda m: section, text)
else:
    text = text.rstrip('\n') + '\n\n' + section + '\n'
open(path, 'w').write(text)
PY
echo "$section"
