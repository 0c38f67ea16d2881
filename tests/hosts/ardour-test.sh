#!/usr/bin/env bash
# Ardour 7 without its GUI (luasession, ardour7-export) with the "None (Dummy)"
# backend: a stereo track with Tessivar, parameters set, a preset (both bitmaps, the
# 16 programs with names of their own, program 3) loaded through Ardour's preset
# mechanism; save, close, reopen. Everything comes back, saving the unchanged session
# twice writes no new plug-in state, Ardour logs nothing about the plug-in, and
# exporting the session a few times never crashes and puts the echo where
# `tessivar render` with Ardour's block length puts it.
# Every check runs and reports; the test fails when any of them failed.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/ardour.sh"
here=$(cd "$(dirname "$0")" && pwd)
tsv_need python3

presets=$tsv_scratch/presets
tsv_ardour_init "$tsv_scratch/ardour" "$TSV_LV2_DIR:$presets" || tsv_skip "Ardour 7 (ardour7-lua, ardour7-export) is not installed"

failures=0
check_failed() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# ---- the preset: two bitmaps, a bank with named programs, program 3 ------------------
mkdir -p "$presets/tessivar-host-test.lv2" "$tsv_scratch/files"
files=$tsv_scratch/files
"$TSV_CLI" bitmap mandelbrot "$files/left.png" --size 256x256 --seed 7 > /dev/null
"$TSV_CLI" bitmap random "$files/right.png" --size 256x256 --seed 11 > /dev/null
"$TSV_CLI" bank export "$files/bank.xml" --bitmap-left "$files/left.png" --bitmap-right "$files/right.png" \
    --set "Delay L=0.3" > /dev/null
python3 - "$files" "$presets/tessivar-host-test.lv2" <<'PY'
import re, sys
files, bundle = sys.argv[1], sys.argv[2]
bank = open(files + "/bank.xml").read()
# Names of their own, so that a restore of default names would show.
count = iter(range(16))
bank = re.sub(r'<Preset name="[^"]*"', lambda m: '<Preset name="Host program %d"' % next(count), bank)
open(files + "/bank-named.xml", "w").write(bank)
# The bitmaps in the effect's own PNG encoding, as the bank carries them for slot 0.
first = bank[bank.index("<Preset "):bank.index("</Preset>")]
left = re.search(r'<param id="Bitmap L" base64="([^"]+)"', first).group(1)
right = re.search(r'<param id="Bitmap R" base64="([^"]+)"', first).group(1)
open(files + "/left.b64", "w").write(left)
open(files + "/right.b64", "w").write(right)
uri = "urn:vellacor:tessivar:preset:host-test"
prefixes = """@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix tsv: <urn:vellacor:tessivar#> .
"""
open(bundle + "/manifest.ttl", "w").write(prefixes + """
<%s> a pset:Preset ; lv2:appliesTo <urn:vellacor:tessivar> ; rdfs:seeAlso <preset.ttl> .
""" % uri)
open(bundle + "/preset.ttl", "w").write(prefixes + """
<%s> a pset:Preset ;
    lv2:appliesTo <urn:vellacor:tessivar> ;
    rdfs:label "Host test" ;
    state:state [
        tsv:Bitmap64L "%s" ;
        tsv:Bitmap64R "%s" ;
        tsv:bank \"\"\"%s\"\"\" ;
        tsv:program 3
    ] .
""" % (uri, left, right, bank.replace("\\", "\\\\")))
PY

# ---- a session with the plug-in --------------------------------------------------------
session=$tsv_scratch/session name=hosttest
# Parameters by port index: Delay R 0.125, Feedback LL 0.3, Out 0.9.
parameters="3=0.125,6=0.3,46=0.9"
log=$tsv_scratch/ardour.log
TSV_SESSION_DIR=$session TSV_SESSION_NAME=$name TSV_PLUGIN_URI=urn:vellacor:tessivar \
    TSV_IMPULSE_AT=24000 TSV_PARAMETERS=$parameters TSV_PRESET=urn:vellacor:tessivar:preset:host-test \
    TSV_BYPASS=0 tsv_ardour_make_session "$here/ardour/create-session.lua" "$tsv_scratch/create.log" "the session"
cat "$tsv_scratch/create.log" >> "$log"
block=$(sed -n 's/^block \([0-9]*\)$/\1/p' "$tsv_scratch/create.log")
[ -n "$block" ] || tsv_fail "no block length from Ardour"
tsv_ardour_session_range "$session/$name.ardour" 96000

# The plug-in's state folder as the session names it, and the state file in it.
state_file() {
    python3 - "$session/$name.ardour" "$session" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r'<Processor id="(\d+)" name="Tessivar".*?<lv2 [^>]*state-dir="([^"]+)"', text, re.S)
print("%s/plugins/%s/%s/state.ttl" % (sys.argv[2], m.group(1), m.group(2)) if m else "")
PY
}
first_state=$(state_file)
[ -f "$first_state" ] || tsv_fail "the saved session holds no plug-in state"

# ---- reopen, read back, save twice ---------------------------------------------------------
if ! TSV_SESSION_DIR=$session TSV_SESSION_NAME=$name TSV_PARAMETER_COUNT=55 \
     tsv_ardour_lua "$here/ardour/reopen-session.lua" > "$tsv_scratch/reopen.log" 2>&1; then
    cat "$tsv_scratch/reopen.log"
    tsv_fail "the session could not be reopened"
fi
cat "$tsv_scratch/reopen.log" >> "$log"

# Parameters: the ones set, and the rest at their start values.
"$TSV_CLI" params 2> /dev/null | python3 "$here/lib/params.py" > "$tsv_scratch/params.txt" ||
    tsv_fail "tessivar params does not list the 55 parameters"
expected=$(awk -F'\t' -v set="$parameters" '
    BEGIN { n = split(set, list, ","); for (i = 1; i <= n; ++i) { split(list[i], kv, "="); v[kv[1]] = kv[2] } }
    { print $1, (($1 in v) ? v[$1] : $3) }' "$tsv_scratch/params.txt")
while read -r index value; do
    got=$(sed -n "s/^parameter $index \(.*\)$/\1/p" "$tsv_scratch/reopen.log")
    python3 -c "import sys; sys.exit(0 if abs(float('$got') - float('$value')) <= 1e-6 * max(1.0, abs(float('$value'))) else 1)" \
        2> /dev/null || check_failed "parameter $index came back as '$got', not $value"
done <<< "$expected"

# Bitmaps, programs and the current program: the state the reopened plug-in saves.
reopened_state=$(state_file)
python3 - "$reopened_state" "$files" <<'PY' || check_failed "the reopened plug-in does not hold what was saved"
import re, sys
state, files = open(sys.argv[1]).read(), sys.argv[2]
ok = True
def value(key):
    m = re.search(r'<urn:vellacor:tessivar#%s>\s+("""(.*?)"""|"([^"]*)"|(-?\d+))' % key, state, re.S)
    return None if not m else next(g for g in m.groups()[1:] if g is not None)
for key, file in (("Bitmap64L", "left.b64"), ("Bitmap64R", "right.b64")):
    if value(key) != open(files + "/" + file).read():
        print("  %s differs from the bitmap loaded" % key); ok = False
bank = value("bank") or ""
names = re.findall(r'<Preset name="([^"]*)"', bank)
if names != ["Host program %d" % i for i in range(16)]:
    print("  program names: %s" % names); ok = False
program = value("program")
if program != "3":
    print("  current program: %s, not 3" % program); ok = False
sys.exit(0 if ok else 1)
PY

# Saving the unchanged session twice: Ardour writes a new state folder whenever the
# plug-in's state differs from the last one.
[ "$reopened_state" = "$first_state" ] ||
    check_failed "saving the unchanged session wrote a new plug-in state ($(basename "$(dirname "$reopened_state")"))"
states=$(find "$(dirname "$(dirname "$first_state")")" -mindepth 1 -maxdepth 1 -type d | wc -l)
[ "$states" -eq 1 ] || check_failed "$states plug-in state folders after saving an unchanged session"

# ---- export a few times ------------------------------------------------------------------------
"$TSV_PROBE" impulse "$tsv_scratch/impulse.wav" 48000 96000 24000
tsv_reference "$tsv_scratch/impulse.wav" "$tsv_scratch/reference.wav" "$block" \
    "Delay L=0.25" "Delay R=0.125" "Feedback LL=0.3" "Out=0.9"
# Ardour's own AVX-512 mixing writes past its export buffers now and then, with or
# without any plug-in (docs/ardour-export.md): the exports run without it, so that a
# crash here is one the plug-in causes. An exporter that hangs (Ardour's butler waits
# forever, also without any plug-in) is killed after 30 s and started once more.
export ARDOUR_FPU_FLAGS=127
for run in 1 2 3; do
    status=0
    tsv_ardour_export_retrying "$session" "$name" "$tsv_scratch/export$run.wav" || status=$?
    cat "$tsv_scratch/export$run.wav.log" >> "$log"
    if [ "$status" -ne 0 ]; then
        tail -3 "$tsv_scratch/export$run.wav.log"
        check_failed "export $run ended with status $status"
        continue
    fi
    [ "$run" -eq 1 ] || continue
    "$TSV_PROBE" compare "$tsv_scratch/export1.wav" "$tsv_scratch/reference.wav" ||
        check_failed "the exported echo is not where tessivar render puts it"
done

# ---- Ardour's log: nothing about the plug-in -----------------------------------------------------
# Lines Ardour writes on its own in every session, with or without the plug-in.
grep -iE "warning|error|critical|ignored|unknown" "$log" |
    grep -vE "No synth for midi-audition found|Falling back to Reasonable Synth|^lua/unknown direct dispatch of call slot" |
    sort | uniq -c > "$tsv_scratch/complaints.txt" || true
if [ -s "$tsv_scratch/complaints.txt" ]; then
    cat "$tsv_scratch/complaints.txt"
    check_failed "Ardour logged warnings or errors"
fi

[ "$failures" -eq 0 ] || tsv_fail "$failures of the Ardour checks failed"
echo "PASS: Ardour"
