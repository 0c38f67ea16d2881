#!/usr/bin/env bash
# Tessivar's VST3 plug-in in Ardour 7 without its GUI: ardour-vst3-scanner finds the
# bundle and reads its class; luasession (with the "None (Dummy)" backend) inserts it
# on a stereo track after a test impulse, sees its controls (the 55 parameters but the
# hidden ones), its 16 programs and the 16 factory presets (one of which it loads), sets
# parameters and saves; ardour7-export renders
# the session, which must sound as `tessivar render` with Ardour's block length (within
# 1e-6); the session reopened has the values set, keeps the same plug-in state when saved
# again, and exports the same audio.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/ardour.sh"
here=$(cd "$(dirname "$0")" && pwd)
tsv_need python3
scanner=$tsv_ardour_lib/ardour-vst3-scanner
[ -x "$scanner" ] || tsv_skip "ardour-vst3-scanner is not installed"
[ -f "$TSV_VST3_DIR/tessivar.vst3/Contents/x86_64-linux/tessivar.so" ] || tsv_fail "no tessivar.vst3 in $TSV_VST3_DIR"
tsv_ardour_init "$tsv_scratch/ardour" "$tsv_scratch/no-lv2" || tsv_skip "Ardour 7 (ardour7-lua, ardour7-export) is not installed"
export XDG_CACHE_HOME=$tsv_scratch/cache VST3_PATH=$TSV_VST3_DIR
# The factory presets where a user's VST3 presets are (~/.vst3/presets/VENDOR/NAME).
export HOME=$tsv_scratch/home
presets=$HOME/.vst3/presets/Vellacor/Tessivar
mkdir -p "$presets"
cp "$TSV_VST3_DIR"/tessivar.vst3/Contents/Resources/presets/*.vstpreset "$presets"/
preset_names=$(cd "$presets" && ls -- *.vstpreset | sed 's/\.vstpreset$//' | paste -sd'|')
[ "$(ls "$presets" | wc -l)" -eq 16 ] || tsv_fail "the bundle does not hold 16 factory presets"

failures=0
check_failed() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# ---- the scanner ---------------------------------------------------------------------------
"$scanner" -v -f "$TSV_VST3_DIR/tessivar.vst3" > "$tsv_scratch/scan.log" 2>&1 || {
    cat "$tsv_scratch/scan.log"
    tsv_fail "ardour-vst3-scanner failed"
}
grep -q '<VST3Info uid="5473764C563350726F632E5465737369" name="Tessivar" vendor="Vellacor" category="Fx|Delay"' \
    "$tsv_scratch/scan.log" || check_failed "the scanner does not list Tessivar's class: $(grep VST3Info "$tsv_scratch/scan.log")"
grep -q 'n_inputs="2" n_outputs="2" n_aux_inputs="0" n_aux_outputs="0"' "$tsv_scratch/scan.log" ||
    check_failed "the scanner does not see one stereo input and one stereo output"

# ---- a factory preset in Ardour's preset menu -------------------------------------------------
TSV_SESSION_DIR=$tsv_scratch/preset-session TSV_SESSION_NAME=presets TSV_FACTORY_PRESETS=$preset_names \
    TSV_LOAD_PRESET="Lopsided Cross" tsv_ardour_make_session "$here/ardour/create-vst3-session.lua" \
    "$tsv_scratch/preset.log" "the preset session"
grep -q '^factory presets 16$' "$tsv_scratch/preset.log" ||
    check_failed "Ardour does not list the 16 factory presets: $(grep -E '^(no preset|factory presets)' "$tsv_scratch/preset.log")"
# "Lopsided Cross" sets Delay L to 0.3 s (factory/FactoryPrograms.cpp).
preset_delay=$(sed -n 's/^value Delay L=//p' "$tsv_scratch/preset.log")
python3 -c "import sys; sys.exit(0 if abs(float('$preset_delay') - 0.3) <= 1e-6 else 1)" 2> /dev/null ||
    check_failed "the factory preset did not reach the plug-in: $(grep '^value Delay L=' "$tsv_scratch/preset.log")"

# ---- a session with the plug-in ----------------------------------------------------------------
session=$tsv_scratch/session name=vst3test
settings="Delay R=0.125,Feedback LL=0.3,Out=0.9"
log=$tsv_scratch/ardour.log
TSV_SESSION_DIR=$session TSV_SESSION_NAME=$name TSV_IMPULSE_AT=24000 TSV_PARAMETERS=$settings \
    tsv_ardour_make_session "$here/ardour/create-vst3-session.lua" "$tsv_scratch/create.log" "the session"
cat "$tsv_scratch/create.log" >> "$log"
block=$(sed -n 's/^block \([0-9]*\)$/\1/p' "$tsv_scratch/create.log")
[ -n "$block" ] || tsv_fail "no block length from Ardour"

# The controls: every parameter of `tessivar params` in index order but the placeholders,
# the scan starts and the controls no processing reads, which the plug-in hides.
"$TSV_CLI" params 2> /dev/null | python3 "$here/lib/params.py" > "$tsv_scratch/params.txt" ||
    tsv_fail "tessivar params does not list the 55 parameters"
hidden='unknwn|Bmp Lp Idx L|Bmp Lp Idx R|Oversample|Fadeout|Anal Warp L|Anal Warp R|Bmp Y Off L|Bmp Y Off R|Bmp Anl Type L|Bmp Anl Type R'
awk -F'\t' -v hidden="$hidden" 'BEGIN { n = split(hidden, h, "|"); for (i = 1; i <= n; i++) off[h[i]] = 1 }
    !($2 in off) { print $2 }' "$tsv_scratch/params.txt" > "$tsv_scratch/expected-controls.txt"
sed -n 's/^control [0-9]* //p' "$tsv_scratch/create.log" > "$tsv_scratch/controls.txt"
diff "$tsv_scratch/expected-controls.txt" "$tsv_scratch/controls.txt" > "$tsv_scratch/controls.diff" ||
    check_failed "Ardour's controls are not the visible parameters: $(cat "$tsv_scratch/controls.diff")"
grep -q '^programs 16$' "$tsv_scratch/create.log" ||
    check_failed "Ardour does not list the 16 programs: $(grep '^programs' "$tsv_scratch/create.log")"
tsv_ardour_session_range "$session/$name.ardour" 96000

# The plug-in's state in the session file: the processor's state ("TSV3", docs/vst3.md)
# inside the preset chunk Ardour writes.
state_of() {
    python3 - "$1" <<'PY'
import base64, hashlib, re, struct, sys
text = open(sys.argv[1]).read()
m = re.search(r'<Processor [^>]*name="Tessivar"[^>]*type="vst3".*?<chunk>([^<]*)</chunk>', text, re.S)
if not m:
    sys.exit("no plug-in chunk")
chunk = base64.b64decode(m.group(1))
at = chunk.find(b"TSV3")
if at < 0:
    sys.exit("no Tessivar state in the chunk")
version, count = struct.unpack_from("<II", chunk, at + 4)
at += 12
for _ in range(count):
    (size,) = struct.unpack_from("<I", chunk, at)
    key = chunk[at + 4:at + 4 + size].decode()
    (length,) = struct.unpack_from("<I", chunk, at + 4 + size)
    value = chunk[at + 8 + size:at + 8 + size + length]
    at += 8 + size + length
    if key == "parameters":
        print("parameters", " ".join("%.9g" % v for v in struct.unpack("<55f", value)))
    elif key == "program":
        print("program", struct.unpack("<i", value)[0])
    elif key == "names":
        print("names", "|".join(n.decode() for n in value.split(b"\0")[:16]))
    else:
        print(key, len(value), hashlib.sha1(value).hexdigest())
PY
}
state_of "$session/$name.ardour" > "$tsv_scratch/state1.txt" || check_failed "the saved session holds no plug-in state"
python3 - "$tsv_scratch/state1.txt" <<'PY' || check_failed "the saved state does not hold the values set"
import sys
lines = dict(l.split(" ", 1) for l in open(sys.argv[1]).read().splitlines())
values = [float(v) for v in lines["parameters"].split()]
want = {3: 0.125, 6: 0.3, 46: 0.9}
ok = all(abs(values[i] - v) <= 1e-6 for i, v in want.items())
ok = ok and lines.get("program") == "0" and lines.get("names", "").count("|") == 15
ok = ok and "Bitmap64L" in lines and "Bitmap64R" in lines and "bank" in lines
sys.exit(0 if ok else 1)
PY

# ---- export, compare with tessivar render ---------------------------------------------------------
"$TSV_PROBE" impulse "$tsv_scratch/impulse.wav" 48000 96000 24000
tsv_reference "$tsv_scratch/impulse.wav" "$tsv_scratch/reference.wav" "$block" \
    "Delay L=0.25" "Delay R=0.125" "Feedback LL=0.3" "Out=0.9"
# As in the LV2 test (docs/ardour-export.md): without Ardour's AVX-512 mixing, and one more
# start for an exporter that hangs.
export ARDOUR_FPU_FLAGS=127
export_session() {
    local out=$1 status=0
    tsv_ardour_export_retrying "$session" "$name" "$out" || status=$?
    cat "$out.log" >> "$log"
    return "$status"
}
if export_session "$tsv_scratch/export1.wav"; then
    # Ardour's export starts the session a fixed time late (with the LV2 plug-in too, and
    # without any): compared from the dry impulse on.
    dry() { "$TSV_PROBE" echoes "$1" | sed -n 's/^L dry=\([0-9]*\) .*/\1/p'; }
    shift_frames=$(( $(dry "$tsv_scratch/export1.wav") - $(dry "$tsv_scratch/reference.wav") ))
    echo "the export is $shift_frames frames late"
    "$TSV_PROBE" near "$tsv_scratch/export1.wav" "$tsv_scratch/reference.wav" 1e-6 "$shift_frames" ||
        check_failed "the export does not sound as tessivar render"
else
    check_failed "the export failed: $(tail -3 "$tsv_scratch/export1.wav.log")"
fi

# ---- reopen, read back, save twice, export again ------------------------------------------------
if ! TSV_SESSION_DIR=$session TSV_SESSION_NAME=$name \
     tsv_ardour_lua "$here/ardour/reopen-vst3-session.lua" > "$tsv_scratch/reopen.log" 2>&1; then
    cat "$tsv_scratch/reopen.log"
    tsv_fail "the session could not be reopened"
fi
cat "$tsv_scratch/reopen.log" >> "$log"
for setting in "Delay R=0.125" "Feedback LL=0.3" "Out=0.9"; do
    label=${setting%=*} want=${setting#*=}
    got=$(sed -n "s/^value $label=\(.*\)$/\1/p" "$tsv_scratch/reopen.log")
    python3 -c "import sys; sys.exit(0 if abs(float('$got') - $want) <= 1e-6 else 1)" 2> /dev/null ||
        check_failed "$label came back as '$got', not $want"
done
state_of "$session/$name.ardour" > "$tsv_scratch/state2.txt" || check_failed "the resaved session holds no plug-in state"
diff "$tsv_scratch/state1.txt" "$tsv_scratch/state2.txt" > /dev/null ||
    check_failed "the reopened plug-in saves another state: $(diff "$tsv_scratch/state1.txt" "$tsv_scratch/state2.txt" | cut -c1-200)"
if export_session "$tsv_scratch/export2.wav"; then
    "$TSV_PROBE" equal "$tsv_scratch/export2.wav" "$tsv_scratch/export1.wav" ||
        check_failed "the reopened session exports other audio"
else
    check_failed "the export of the reopened session failed"
fi

grep -iE "warning|error|critical" "$log" | grep -iE "vst3|tessivar" | sort | uniq -c > "$tsv_scratch/complaints.txt" || true
if [ -s "$tsv_scratch/complaints.txt" ]; then
    cat "$tsv_scratch/complaints.txt"
    check_failed "Ardour logged warnings or errors about the plug-in"
fi

[ -n "${TSV_KEEP:-}" ] && cp -r "$tsv_scratch" "$TSV_KEEP"
[ "$failures" -eq 0 ] || tsv_fail "$failures of the Ardour VST3 checks failed"
echo "PASS: Ardour VST3"
