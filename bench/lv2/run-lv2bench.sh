#!/usr/bin/env bash
# Runs lv2bench on the Tessivar LV2 bundle beside Calf Vintage Delay, LSP Artistic
# Delay and the Tessivar of a reference commit, all in one run, and writes the realtime
# factors into the "lv2bench" section of docs/performance.md.
#
# Tessivar runs its default program with a Step Time of 0.05 s, so that the set Filter
# Order takes effect at the first coefficient step (a few hundred samples in), at Filter
# Order 2, 15 and 80. The reference commit is built from git into a scratch folder
# (`git archive`, nothing in the work tree or the repository changes) and measured the
# same way, interleaved with this build, so that the ratios compare like with like.
#
# Usage: bench/lv2/run-lv2bench.sh [BUILD_DIR]     (default: build)
#   FRAMES=N      frames per measurement (default 4194304, about 87 s of audio)
#   BLOCK=N       frames per run() call (default 512)
#   REPEAT=N      measurements per plug-in and setting, the best is kept (default 5)
#   REFERENCE=C   the commit to compare with (default 0a1e217); REFERENCE= skips it
#   REFERENCE_BUILD=DIR   reuse (or keep) the reference build there instead of a
#                 temporary folder
# Calf and LSP come with `scripts/install-deps --bench`; a peer not installed is left out.
# LSP Artistic Delay runs with two taps, both with feedback (lv2bench takes the port
# defaults, so that is a copy of its bundle with those defaults).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lv2/bench-lib.sh
build=${1:-build}
frames=${FRAMES:-4194304}
block=${BLOCK:-512}
repeat=${REPEAT:-5}
reference=${REFERENCE-0a1e217}
rate=48000   # lv2bench instantiates every plug-in at 48 kHz
orders=(2 15 80)
step_time=0.05

tessivar_uri=urn:vellacor:tessivar
calf_uri=http://calf.sourceforge.net/plugins/VintageDelay
lsp_uri=http://lsp-plug.in/plugins/lv2/art_delay_stereo
lsp_bundle=/usr/lib/lv2/lsp-plugins.lv2
bundle="$build/lv2/tessivar.lv2"
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle in $bundle: build first" >&2; exit 1; }
command -v lv2bench >/dev/null || { echo "lv2bench missing (Debian package lilv-utils)" >&2; exit 1; }

load=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The reference bundle, built from the commit's tree.
ref_bundle=""
if [ -n "$reference" ]; then
    ref_build=${REFERENCE_BUILD:-$work/reference}
    if [ ! -f "$ref_build/build/lv2/tessivar.lv2/manifest.ttl" ]; then
        echo "building $reference into $ref_build" >&2
        mkdir -p "$ref_build/src"
        git archive "$reference" | tar -x -C "$ref_build/src"
        cmake -S "$ref_build/src" -B "$ref_build/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
              -DBUILD_TESTING=OFF -DTSV_BUILD_BENCH=OFF >"$work/reference-configure.log" 2>&1 ||
            { tail -n 20 "$work/reference-configure.log" >&2; exit 1; }
        cmake --build "$ref_build/build" -j "${JOBS:-6}" --target tessivar_lv2_bundle >"$work/reference-build.log" 2>&1 ||
            { tail -n 20 "$work/reference-build.log" >&2; exit 1; }
    fi
    ref_bundle="$ref_build/build/lv2/tessivar.lv2"
fi

# lv2bench runs every plug-in at its port defaults: each setting is a copy of the
# bundle with that Filter Order and the Step Time as defaults.
for order in "${orders[@]}"; do
    tsv_bench_setting "$bundle" "$work/current-$order" "$order" "$step_time"
    [ -z "$ref_bundle" ] || tsv_bench_setting "$ref_bundle" "$work/reference-$order" "$order" "$step_time"
done

# Seconds for $frames frames of one run.
run_once() {  # LV2_PATH, URI
    LV2_PATH="$1" lv2bench -n "$frames" -b "$block" "$2" 2>/dev/null | awk -v uri="$2" '$NF == uri { print $(NF-1) }'
}
# The runs are interleaved (every plug-in once per round), so that a passing
# disturbance of the machine touches all of them alike; the best of each counts.
declare -A best
keys=()
for order in "${orders[@]}"; do
    keys+=("current-$order")
    [ -z "$ref_bundle" ] || keys+=("reference-$order")
done
have_calf=0
if [ -d /usr/lib/lv2 ] && [ -n "$(run_once /usr/lib/lv2 "$calf_uri")" ]; then
    have_calf=1
    keys+=(calf)
fi
have_lsp=0
if [ -f "$lsp_bundle/art_delay_stereo.ttl" ]; then
    mkdir -p "$work/lsp"
    cp -r "$lsp_bundle" "$work/lsp/"
    python3 - "$work/lsp/lsp-plugins.lv2/art_delay_stereo.ttl" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
for symbol in ("on0", "on1", "fbe0", "fbe1"):
    port = re.compile(r'(lv2:symbol "%s" ;[^\]]*?lv2:default )[0-9.eE+-]+' % symbol)
    text, n = port.subn(r'\g<1>1', text)
    if n != 1:
        sys.exit("%s port not found in %s" % (symbol, path))
open(path, "w").write(text)
PY
    if [ -n "$(run_once "$work/lsp" "$lsp_uri")" ]; then
        have_lsp=1
        keys+=(lsp)
    fi
fi
for round in $(seq "$repeat"); do
    echo "lv2bench round $round of $repeat" >&2
    for key in "${keys[@]}"; do
        if [ "$key" = calf ]; then
            t=$(run_once /usr/lib/lv2 "$calf_uri")
        elif [ "$key" = lsp ]; then
            t=$(run_once "$work/lsp" "$lsp_uri")
        else
            t=$(run_once "$work/$key" "$tessivar_uri")
        fi
        [ -n "$t" ] || { echo "lv2bench could not run $key" >&2; exit 1; }
        if [ -z "${best[$key]:-}" ] || awk -v a="$t" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
            best[$key]=$t
        fi
    done
done

# Instructions per stereo sample (valgrind's instruction count; the difference of two run
# lengths takes out instantiation and set-up), when valgrind is installed.
declare -A instructions
instr_count() {  # LV2_PATH, URI, frames
    LV2_PATH="$1" valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        lv2bench -n "$3" -b "$block" "$2" 2>&1 >/dev/null | awk '/I +refs:/ { gsub(",", "", $NF); print $NF }'
}
if command -v valgrind >/dev/null; then
    echo "counting instructions" >&2
    for key in "${keys[@]}"; do
        if [ "$key" = calf ]; then path=/usr/lib/lv2 uri=$calf_uri
        elif [ "$key" = lsp ]; then path=$work/lsp uri=$lsp_uri
        else path=$work/$key uri=$tessivar_uri; fi
        a=$(instr_count "$path" "$uri" 48000) b=$(instr_count "$path" "$uri" 96000)
        [ -z "$a" ] || [ -z "$b" ] || instructions[$key]=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.0f", (b - a) / 48000 }')
    done
fi

factor() { awk -v f="$frames" -v r="$rate" -v t="$1" 'BEGIN { printf "%.1f", (f / r) / t }'; }
ns_per_sample() { awk -v f="$frames" -v t="$1" 'BEGIN { printf "%.1f", t / f * 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }   # speed of a over that of b
at_least() { awk -v a="$1" -v b="$2" -v x="$3" 'BEGIN { print (b / a >= x) ? "met" : "NOT met" }'; }

rows=""
verdicts=""
for order in "${orders[@]}"; do
    t=${best[current-$order]}
    vs_ref="" vs_calf=""
    [ -z "$ref_bundle" ] || vs_ref="$(ratio "$t" "${best[reference-$order]}")×"
    [ "$have_calf" = 0 ] || vs_calf="$(ratio "$t" "${best[calf]}")×"
    rows+="| Tessivar, Filter Order $order | $(factor "$t") | $(ns_per_sample "$t") | ${instructions[current-$order]:-n/a} | $vs_ref | $vs_calf |"$'\n'
    if [ -n "$ref_bundle" ]; then
        r=${best[reference-$order]}
        rows+="| Tessivar $reference, Filter Order $order | $(factor "$r") | $(ns_per_sample "$r") | ${instructions[reference-$order]:-n/a} | | |"$'\n'
    fi
done
if [ "$have_lsp" = 1 ]; then
    rows+="| LSP Artistic Delay (two taps with feedback) | $(factor "${best[lsp]}") | $(ns_per_sample "${best[lsp]}") | ${instructions[lsp]:-n/a} | | |"$'\n'
fi
if [ "$have_calf" = 1 ]; then
    rows+="| Calf Vintage Delay (defaults) | $(factor "${best[calf]}") | $(ns_per_sample "${best[calf]}") | ${instructions[calf]:-n/a} | | |"$'\n'
    verdicts+="- Filter Order 2 at least as fast as Calf Vintage Delay: **$(at_least "${best[current-2]}" "${best[calf]}" 1)** ($(ratio "${best[current-2]}" "${best[calf]}")×)."$'\n'
else
    verdicts+="- Filter Order 2 against Calf Vintage Delay: not measured (Calf not installed)."$'\n'
fi
if [ -n "$ref_bundle" ]; then
    verdicts+="- Filter Order 15 at least 1.15× the speed of $reference: **$(at_least "${best[current-15]}" "${best[reference-15]}" 1.15)** ($(ratio "${best[current-15]}" "${best[reference-15]}")×)."$'\n'
    verdicts+="- Filter Order 80 at least 1.2× the speed of $reference: **$(at_least "${best[current-80]}" "${best[reference-80]}" 1.2)** ($(ratio "${best[current-80]}" "${best[reference-80]}")×)."$'\n'
fi

section=$(cat <<MD
<!-- BEGIN lv2bench -->
## LV2 plug-in (lv2bench)

Written by \`bench/lv2/run-lv2bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC') ($(uname -m), $(nproc) cores, load
average $load at the start): lv2bench $(lv2bench --version 2>/dev/null | head -1 | awk '{print $NF}'), $frames frames at $rate Hz in runs of $block,
best of $repeat rounds in which every plug-in runs once. Tessivar runs its default program
with a Step Time of $step_time s, so the set order takes effect at the first coefficient
step; the reference${reference:+ ($reference)} is built from git in the same run. The realtime
factor is audio time over processing time; ns per stereo sample is processing time over
frames; instructions per stereo sample are counted by valgrind (cachegrind, the difference
of runs of 96000 and 48000 frames); "speed" columns are this build's speed over the other's.

| plug-in | realtime factor | ns per stereo sample | instructions per stereo sample | speed vs ${reference:-reference} | speed vs Calf |
|---|---|---|---|---|---|
${rows%$'\n'}

Targets:
${verdicts%$'\n'}
<!-- END lv2bench -->
MD
)

tsv_bench_write_sections docs/performance.md "$section"
echo "$section"
