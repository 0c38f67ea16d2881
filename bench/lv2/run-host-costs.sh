#!/usr/bin/env bash
# What a host's session costs beyond one plug-in at large blocks, written into two
# sections of docs/performance.md:
#   - "per-call": Tessivar through lv2bench at host blocks of 1, 32, 64 and 512 frames,
#     nanoseconds and instructions (valgrind) per stereo sample and the speed against
#     blocks of 512;
#   - "instances": 1, 16, 64 and 128 instances in one process (tsv_lv2_instances), each
#     count in a process of its own, for Tessivar and the peers: the time per instance
#     and frame, its ratio to one instance, and the resident memory an instance adds.
# Tessivar runs its default program with a Step Time of 0.05 s, as in run-lv2bench.sh.
#
# Usage: bench/lv2/run-host-costs.sh [BUILD_DIR]     (default: build)
#   ROUNDS=N     interleaved rounds, the quickest of each counts (default 3)
#   ORDERS="2 15"  Filter Orders measured (default "2 15")
#   PERIOD=N     frames per run() call with many instances (default 256)
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lv2/bench-lib.sh
build=${1:-build}
rounds=${ROUNDS:-3}
read -r -a orders <<<"${ORDERS:-2 15}"
period=${PERIOD:-256}
blocks=(512 64 32 1)
counts=(1 16 64 128)
step_time=0.05
tessivar_uri=urn:vellacor:tessivar
calf_uri=http://calf.sourceforge.net/plugins/VintageDelay
lsp_uri=http://lsp-plug.in/plugins/lv2/art_delay_stereo
bundle="$build/lv2/tessivar.lv2"
instances_tool="$build/bench/lv2/tsv_lv2_instances"
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle in $bundle: build first" >&2; exit 1; }
[ -x "$instances_tool" ] || { echo "$instances_tool missing: build tsv_lv2_instances" >&2; exit 1; }
command -v lv2bench >/dev/null || { echo "lv2bench missing (Debian package lilv-utils)" >&2; exit 1; }

load=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for order in "${orders[@]}"; do
    tsv_bench_setting "$bundle" "$work/order-$order" "$order" "$step_time"
done

# ---- per call ---------------------------------------------------------------------------
# Frames per measurement: fewer at blocks of 1, where every frame is a call.
frames_for() { if [ "$1" -le 4 ]; then echo 262144; else echo 2097152; fi; }
seconds() {  # LV2_PATH, block, frames
    LV2_PATH="$1" lv2bench -n "$3" -b "$2" "$tessivar_uri" 2>/dev/null | awk -v uri="$tessivar_uri" '$NF == uri { print $(NF-1) }'
}
instr() {  # LV2_PATH, block, frames
    LV2_PATH="$1" valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        lv2bench -n "$3" -b "$2" "$tessivar_uri" 2>&1 >/dev/null | awk '/I +refs:/ { gsub(",", "", $NF); print $NF }'
}
declare -A ns count
for round in $(seq "$rounds"); do
    echo "per-call round $round of $rounds" >&2
    for order in "${orders[@]}"; do
        for block in "${blocks[@]}"; do
            f=$(frames_for "$block")
            t=$(seconds "$work/order-$order" "$block" "$f")
            [ -n "$t" ] || { echo "lv2bench failed at order $order, block $block" >&2; exit 1; }
            v=$(awk -v t="$t" -v f="$f" 'BEGIN { printf "%.2f", t / f * 1e9 }')
            key="$order/$block"
            if [ -z "${ns[$key]:-}" ] || awk -v a="$v" -v b="${ns[$key]}" 'BEGIN { exit !(a < b) }'; then ns[$key]=$v; fi
        done
    done
done
if command -v valgrind >/dev/null; then
    echo "counting instructions per call size" >&2
    for order in "${orders[@]}"; do
        for block in "${blocks[@]}"; do
            a=$(instr "$work/order-$order" "$block" 24000) b=$(instr "$work/order-$order" "$block" 48000)
            [ -z "$a" ] || [ -z "$b" ] || count[$order/$block]=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.0f", (b - a) / 24000 }')
        done
    done
fi
call_rows=""
for order in "${orders[@]}"; do
    for block in "${blocks[@]}"; do
        key="$order/$block"
        speed=$(awk -v a="${ns[$key]}" -v b="${ns[$order/512]}" 'BEGIN { printf "%.2f", b / a }')
        call_rows+="| $order | $block | ${ns[$key]} | ${count[$key]:-n/a} | ${speed}× |"$'\n'
    done
done
call_verdicts=""
if [[ " ${orders[*]} " == *" 15 "* ]]; then
    v32=$(awk -v a="${ns[15/32]}" -v b="${ns[15/512]}" 'BEGIN { printf "%.2f", b / a }')
    v1=$(awk -v a="${ns[15/1]}" -v b="${ns[15/512]}" 'BEGIN { printf "%.2f", b / a }')
    call_verdicts+="- Filter Order 15, blocks of 32 at least 0.9× the speed of blocks of 512: **$(awk -v v="$v32" 'BEGIN { print (v >= 0.9) ? "met" : "NOT met" }')** (${v32}×)."$'\n'
    call_verdicts+="- Filter Order 15, blocks of 1 at least 0.5× the speed of blocks of 512: **$(awk -v v="$v1" 'BEGIN { print (v >= 0.5) ? "met" : "NOT met" }')** (${v1}×)."$'\n'
fi

# ---- many instances ---------------------------------------------------------------------
# One line of the tool: instances N ns_per_instance_frame T ratio R rss_per_instance_kib M
instances_run() {  # LV2_PATH, URI, count, controls...
    local path=$1 uri=$2 n=$3
    shift 3
    LV2_PATH="$path" "$instances_tool" "$uri" --counts "$n" --period "$period" --seconds 1 --rounds "$rounds" "$@" \
        2>/dev/null | awk '$1 == "instances" { print $4, $8 }'
}
declare -A cost rss
subjects=()
for order in "${orders[@]}"; do subjects+=("tessivar-$order"); done
[ -f /usr/lib/lv2/calf.lv2/manifest.ttl ] && subjects+=(calf)
[ -f /usr/lib/lv2/lsp-plugins.lv2/art_delay_stereo.ttl ] && subjects+=(lsp)
for n in "${counts[@]}"; do
    echo "instances: $n" >&2
    for s in "${subjects[@]}"; do
        case $s in
            tessivar-*) r=$(instances_run "$work/order-${s#tessivar-}" "$tessivar_uri" "$n") ;;
            calf) r=$(instances_run /usr/lib/lv2 "$calf_uri" "$n") ;;
            lsp) r=$(instances_run /usr/lib/lv2 "$lsp_uri" "$n" on0=1 on1=1 fbe0=1 fbe1=1) ;;
        esac
        [ -n "$r" ] || { echo "tsv_lv2_instances failed for $s at $n instances" >&2; exit 1; }
        cost[$s/$n]=${r% *}
        rss[$s/$n]=${r#* }
    done
done
name_of() {
    case $1 in
        tessivar-*) echo "Tessivar, Filter Order ${1#tessivar-}" ;;
        calf) echo "Calf Vintage Delay (defaults)" ;;
        lsp) echo "LSP Artistic Delay (two taps with feedback)" ;;
    esac
}
inst_rows=""
for s in "${subjects[@]}"; do
    row="| $(name_of "$s") |"
    for n in "${counts[@]}"; do
        ratio=$(awk -v a="${cost[$s/$n]}" -v b="${cost[$s/1]}" 'BEGIN { printf "%.2f", a / b }')
        row+=" ${cost[$s/$n]} (${ratio}×) |"
    done
    row+=" $(awk -v k="${rss[$s/1]}" 'BEGIN { printf "%.1f", k / 1024 }') / $(awk -v k="${rss[$s/64]}" 'BEGIN { printf "%.1f", k / 1024 }') |"
    inst_rows+="$row"$'\n'
done
inst_verdicts=""
if [ -n "${cost[tessivar-15/64]:-}" ]; then
    r64=$(awk -v a="${cost[tessivar-15/64]}" -v b="${cost[tessivar-15/1]}" 'BEGIN { printf "%.2f", a / b }')
    inst_verdicts+="- Filter Order 15, 64 instances at most 1.15× the cost per instance of one: **$(awk -v v="$r64" 'BEGIN { print (v <= 1.15) ? "met" : "NOT met" }')** (${r64}×)."$'\n'
fi

stamp="$(date -u '+%Y-%m-%d %H:%M UTC') ($(uname -m), $(nproc) cores, load average $load at the start)"
section_calls=$(cat <<MD
<!-- BEGIN per-call -->
## Host block sizes (lv2bench)

Written by \`bench/lv2/run-host-costs.sh\` on $stamp: lv2bench at 48000 Hz, Tessivar's
default program with a Step Time of $step_time s, the host calling run() with the given
number of frames; ns per stereo sample the quickest of $rounds interleaved rounds
(262144 frames at blocks of 1, 2097152 otherwise), instructions per stereo sample counted
by valgrind (cachegrind, the difference of runs of 48000 and 24000 frames); speed
against blocks of 512 at the same order.

| Filter Order | frames per call | ns per stereo sample | instructions per stereo sample | speed vs blocks of 512 |
|---|---|---|---|---|
${call_rows%$'\n'}

Targets:
${call_verdicts%$'\n'}
<!-- END per-call -->
MD
)
section_instances=$(cat <<MD
<!-- BEGIN instances -->
## Many instances (tsv_lv2_instances)

Written by \`bench/lv2/run-host-costs.sh\` on $stamp: each count of instances in a
process of its own (\`bench/lv2/InstanceScaling.cpp\`), every instance on its own buffers of
low-level noise, run() of each in turn with $period frames per period at 48000 Hz; ns per
instance and frame, the quickest of $rounds rounds of 1 s of audio each, with its ratio to
one instance; the last column the resident memory one instance adds (VmRSS, with 1 and
with 64 instances, MiB).

| plug-in | 1 | 16 | 64 | 128 | MiB per instance (1 / 64) |
|---|---|---|---|---|---|
${inst_rows%$'\n'}

Targets:
${inst_verdicts%$'\n'}
<!-- END instances -->
MD
)

tsv_bench_write_sections docs/performance.md "$section_calls" "$section_instances"
echo "$section_calls"
echo
echo "$section_instances"
