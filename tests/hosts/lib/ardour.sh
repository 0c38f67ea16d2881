# Ardour 7's command-line programs (luasession, ardour7-export) with everything of
# their own in a scratch folder: configuration, the test scripts, and only the given
# LV2 folders. Sourced by the Ardour host test and scripts/ardour-export-crashes.
#
#   tsv_ardour_init SCRATCH LV2_PATH    set up; 1 when Ardour 7 is not installed
#   tsv_ardour_lua SCRIPT               run a Lua script in luasession
#   tsv_ardour_make_session SCRIPT LOG WHAT   run a session-making script (its
#                                       environment given with the call) into LOG; when it
#                                       fails the test fails (WHAT could not be made), or is
#                                       skipped when luasession cannot start at all
#   tsv_ardour_export DIR NAME OUT.wav  export the session range as 32-bit float
#   tsv_ardour_export_retrying DIR NAME OUT.wav   the same, killed after 30 s when it
#                                       hangs and started once more; its output in
#                                       OUT.wav.log; the export's status
#   tsv_ardour_session_range FILE.ardour FRAMES   give a session its range 0..FRAMES

tsv_ardour_lib=/usr/lib/ardour7
tsv_ardour_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tsv_ardour_init() {
    local scratch=$1
    [ -x "$tsv_ardour_lib/luasession" ] && [ -x "$tsv_ardour_lib/utils/ardour7-export" ] || return 1
    mkdir -p "$scratch/config" "$scratch/data"
    # The test impulse script is found through the data path, beside Ardour's own.
    rm -rf "$scratch/data/scripts"
    cp -r "$tsv_ardour_here/ardour/scripts" "$scratch/data/scripts"
    export LD_LIBRARY_PATH=$tsv_ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    export ARDOUR_DATA_PATH=$scratch/data:/usr/share/ardour7
    export ARDOUR_CONFIG_PATH=/etc/ardour7
    export ARDOUR_DLL_PATH=$tsv_ardour_lib
    export VAMP_PATH=$tsv_ardour_lib/vamp
    export XDG_CONFIG_HOME=$scratch/config
    export LV2_PATH=$2
}

tsv_ardour_lua() {
    # The scripts load their shared helpers (ardour/session.lua) from here.
    TSV_ARDOUR_LUA_DIR=$tsv_ardour_here/ardour "$tsv_ardour_lib/luasession" "$@"
}

tsv_ardour_make_session() {
    tsv_ardour_lua "$1" > "$2" 2>&1 && return 0
    cat "$2"
    grep -q '^FAIL:' "$2" || tsv_skip "ardour7-lua cannot start a session with the dummy backend"
    tsv_fail "$3 could not be made"
}

tsv_ardour_export() {
    "$tsv_ardour_lib/utils/ardour7-export" -b float -o "$3" "$1" "$2"
}

# Ardour's butler now and then waits forever (also without any plug-in): such an
# exporter is killed and started once more.
tsv_ardour_export_retrying() {
    local out=$3 status=0 attempt
    for attempt in 1 2; do
        status=0
        timeout -s KILL 30 bash -c 'source "$1"; tsv_ardour_export "$2" "$3" "$4"' _ \
            "$tsv_ardour_here/lib/ardour.sh" "$1" "$2" "$out" > "$out.log" 2>&1 || status=$?
        [ "$status" -eq 137 ] && [ "$attempt" -eq 1 ] && { echo "the export hung; once more"; continue; }
        break
    done
    return "$status"
}

tsv_ardour_session_range() {
    python3 - "$1" "$2" <<'PY'
import re, sys
path, frames = sys.argv[1], int(sys.argv[2])
text = open(path).read()
# Session time is in superclock units: 282240000 per second, at 48 kHz 5880 per frame.
location = ('<Location id="900001" name="session" start="a0" end="a%d" flags="IsSessionRange" '
            'locked="0" timestamp="1" cue="0"/>' % (frames * 5880))
text, n = re.subn(r'<Locations/>', '<Locations>' + location + '</Locations>', text, count=1)
if n != 1:
    sys.exit("no empty <Locations/> in " + path)
open(path, "w").write(text)
PY
}
