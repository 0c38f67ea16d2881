# Shared pieces of the host tests (sourced). Every test runs in its own scratch
# folder, with only the build tree's bundle on LV2_PATH, and ends every process it
# started, by its own id.
#
# Environment (set by ctest, see tests/hosts/CMakeLists.txt):
#   TSV_LV2_DIR    the build tree's folder holding tessivar.lv2
#   TSV_CLI        the tessivar command
#   TSV_PROBE      tsv_host_probe (impulse files, echo positions)
#   TSV_JACK_PROBE tsv_jack_probe (plays and records through JACK), when built
set -euo pipefail

readonly TSV_SKIP=77   # ctest SKIP_RETURN_CODE
tsv_scratch=$(mktemp -d "${TMPDIR:-/tmp}/tsv-host-test.XXXXXX")
tsv_pids=()

tsv_cleanup() {
    local pid
    for pid in "${tsv_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${tsv_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tsv_scratch"
}
trap tsv_cleanup EXIT

export LV2_PATH=$TSV_LV2_DIR
[ -f "$TSV_LV2_DIR/tessivar.lv2/manifest.ttl" ] || { echo "FAIL: no bundle in $TSV_LV2_DIR"; exit 1; }

# The one line that says why a host cannot run here, then the skip status.
tsv_skip() {
    echo "SKIPPED: $*"
    exit $TSV_SKIP
}

tsv_fail() {
    echo "FAIL: $*"
    exit 1
}

tsv_need() {
    local program
    for program in "$@"; do
        command -v "$program" > /dev/null || tsv_skip "$program is not installed"
    done
}

# Starts a command in the background and remembers it for the cleanup.
tsv_spawn() {
    "$@" &
    tsv_pids+=($!)
}

# A private X server; sets DISPLAY. Xvfb picks a free display number itself.
tsv_start_xvfb() {
    tsv_need Xvfb
    local file=$tsv_scratch/xvfb.display
    tsv_spawn Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$file" 2> "$tsv_scratch/xvfb.log"
    local number="" i
    for ((i = 0; i < 100; ++i)); do
        number=$(tr -dc 0-9 < "$file")
        [ -n "$number" ] && break
        kill -0 "${tsv_pids[-1]}" 2> /dev/null || break
        sleep 0.1
    done
    [ -n "$number" ] || tsv_skip "Xvfb cannot start: $(tail -1 "$tsv_scratch/xvfb.log")"
    export DISPLAY=:$number
}

# A private JACK server with the dummy driver, under a name of its own, so that
# tests never meet each other's (or a user's) JACK. Sets JACK_DEFAULT_SERVER.
tsv_start_jack() {
    local rate=$1 period=$2
    tsv_need jackd jack_wait
    export JACK_DEFAULT_SERVER=tsv-host-test-$$-$RANDOM
    export JACK_NO_AUDIO_RESERVATION=1
    tsv_spawn jackd --no-realtime -d dummy -r "$rate" -p "$period" -C 2 -P 2 > "$tsv_scratch/jackd.log" 2>&1
    tsv_jackd_pid=${tsv_pids[-1]}
    if ! jack_wait -w -t 10 > /dev/null 2>&1; then
        tsv_skip "jackd (dummy driver) cannot start: $(tail -1 "$tsv_scratch/jackd.log")"
    fi
}

# Why a JACK client failed: the server's state and the end of its log.
tsv_jack_report() {
    if kill -0 "$tsv_jackd_pid" 2> /dev/null; then echo "jackd is running"; else echo "jackd has ended"; fi
    tail -5 "$tsv_scratch/jackd.log"
}

# Waits up to $2 seconds for a command to succeed.
tsv_wait_for() {
    local what=$1 seconds=$2
    shift 2
    local i
    for ((i = 0; i < seconds * 10; ++i)); do
        if "$@" > /dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    tsv_fail "$what did not happen within $seconds s"
}

# The reference: `tessivar render` of the same input with the host's block length and
# the same settings ("Name=value" arguments).
tsv_reference() {
    local in=$1 out=$2 block=$3
    shift 3
    local args=()
    local setting
    for setting in "$@"; do args+=(--set "$setting"); done
    "$TSV_CLI" render "$in" "$out" --block "$block" --tail 0 "${args[@]}" > "$tsv_scratch/reference.log" 2>&1 ||
        tsv_fail "tessivar render failed: $(cat "$tsv_scratch/reference.log")"
}

# The echo check: prints both analyses and fails when they disagree.
tsv_expect_echo() {
    local host=$1 reference=$2
    "$TSV_PROBE" compare "$host" "$reference" || tsv_fail "the host's echo is not where tessivar render puts it"
}
