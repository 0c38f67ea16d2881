#!/usr/bin/env bash
# jalv.gtk3 or jalv.qt5 (argument: gtk3 or qt5) under a private X server and a
# private JACK server: the editor appears embedded at its full size, impulses played
# through JACK come back with the echo where `tessivar render` puts it, a pointer
# drag on the editor's Mix slider changes the control (the echo goes), jalv keeps
# running, and quitting ends it cleanly.
source "$(dirname "$0")/lib/common.sh"
variant=${1:?gtk3 or qt5}
jalv=jalv.$variant
tsv_need "$jalv" xdotool xwininfo python3
[ -n "${TSV_JACK_PROBE:-}" ] && [ -x "$TSV_JACK_PROBE" ] || tsv_skip "tsv_jack_probe is not built (libjack-jackd2-dev missing)"
[ -n "${TSV_EDITOR_LAYOUT:-}" ] && [ -x "$TSV_EDITOR_LAYOUT" ] || tsv_skip "the editor is not built"
if [ "$variant" = qt5 ] && ! ls /usr/lib/*/suil-0/libsuil_x11_in_qt5.so > /dev/null 2>&1; then
    tsv_skip "suil's X11-in-Qt5 module is missing (libsuil-0-0 with libqt5x11extras5)"
fi

rate=48000 period=256
# The editor's size and the left end of its Mix bar (parameter 45), in X coordinates.
read -r editor_width editor_height mix_left_x mix_row_y < <("$TSV_EDITOR_LAYOUT" 45) ||
    tsv_fail "tsv_editor_layout does not know the Mix slider"

tsv_start_xvfb
tsv_start_jack $rate $period
# jalv.gtk3 takes a client name and control values (Delay R differs from Delay L, so
# that the channels are told apart); jalv.qt5 reads no options and takes the
# plug-in's name and its defaults (its server here is private, so the name is free).
export XDG_RUNTIME_DIR=$tsv_scratch
if [ "$variant" = gtk3 ]; then
    name=tsv_jalv_gtk3
    settings=("Delay L=0.25" "Delay R=0.125")
    tsv_spawn "$jalv" --jack-name "$name" -x -c delay_l=0.25 -c delay_r=0.125 urn:vellacor:tessivar \
        > "$tsv_scratch/jalv.log" 2>&1
else
    name=Tessivar
    settings=()
    tsv_spawn "$jalv" urn:vellacor:tessivar > "$tsv_scratch/jalv.log" 2>&1
fi
jalv_pid=${tsv_pids[-1]}
tsv_wait_for "$jalv's JACK ports" 15 bash -c "jack_lsp | grep -qx '$name:out_r'"

# Embedded: a window of another X client (the editor) inside jalv's top-level window.
editor=""
for _ in $(seq 100); do
    editor=$(python3 "$(dirname "$0")/lib/xwindows.py" $editor_width) && break
    editor=""
    sleep 0.1
done
[ -n "$editor" ] || { xwininfo -root -tree; tsv_fail "no embedded editor window in $jalv"; }
read -r editor_id width height shown_width shown_height top_id top_name <<< "$editor"
echo "editor $editor_id ${width}x$height, ${shown_width}x$shown_height shown, in $top_id $top_name"

# Impulses every second (the first at 0.5 s) through the plug-in: the echoes before
# the click, against `tessivar render` with JACK's period as block.
# A recording during which JACK reported an xrun (a busy machine) is made again.
record() {
    local attempt status
    for attempt in 1 2 3 4 5; do
        status=0
        "$TSV_JACK_PROBE" "$tsv_scratch/$1.wav" "$2" $rate "$name:in_l" "$name:in_r" "$name:out_l" \
            "$name:out_r" > "$tsv_scratch/probe-$1.log" 2>&1 || status=$?
        [ "$status" -eq 4 ] || break
    done
    if [ "$status" -ne 0 ]; then
        cat "$tsv_scratch/probe-$1.log"
        tsv_jack_report
        tsv_fail "no recording through JACK"
    fi
}
record before 1.5
"$TSV_PROBE" impulse "$tsv_scratch/impulse.wav" $rate $rate $((rate / 2))
tsv_reference "$tsv_scratch/impulse.wav" "$tsv_scratch/reference.wav" $period ${settings[@]+"${settings[@]}"}
tsv_expect_echo "$tsv_scratch/before.wav" "$tsv_scratch/reference.wav"

# The whole editor is visible: the host gave it its full size.
[ "$shown_width" -eq $editor_width ] && [ "$shown_height" -eq $editor_height ] ||
    tsv_fail "$jalv shows ${shown_width}x$shown_height of the editor instead of ${editor_width}x$editor_height"

# A drag to the left on the Mix bar (400 pixels: more than the bar's whole drag span)
# sets Mix to 0: the output is the input alone. The editor sends the change when its
# event loop runs: on a busy machine that can take a moment, so the recording is
# repeated for a few seconds until it shows.
xdotool mousemove --window "$editor_id" $mix_left_x $mix_row_y mousedown 1 sleep 0.1 \
    mousemove_relative -- -200 0 sleep 0.1 mousemove_relative -- -200 0 sleep 0.2 mouseup 1
silenced=no
for attempt in 1 2 3 4 5; do
    sleep 0.3
    record after 1.2
    "$TSV_PROBE" echoes "$tsv_scratch/after.wav" > "$tsv_scratch/after.txt"
    if grep -q '^L dry=[0-9]* echo=-1 .* dry_level=1.000000' "$tsv_scratch/after.txt" &&
        grep -q '^R dry=[0-9]* echo=-1 .* dry_level=1.000000' "$tsv_scratch/after.txt"; then
        silenced=yes
        break
    fi
done
cat "$tsv_scratch/after.txt"
[ "$silenced" = yes ] || tsv_fail "the drag on the Mix slider did not set Mix to 0 (the echo is still there)"

# Several seconds in all, then quit as from a terminal: jalv closes its UI and the
# plug-in and exits with status 0.
sleep 2
kill -0 "$jalv_pid" 2> /dev/null || { cat "$tsv_scratch/jalv.log"; tsv_fail "$jalv ended by itself"; }
kill -INT "$jalv_pid"
status=0
for _ in $(seq 100); do
    kill -0 "$jalv_pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$jalv_pid" 2> /dev/null && tsv_fail "$jalv did not quit within 10 s"
wait "$jalv_pid" || status=$?
if [ "$status" -ne 0 ] || grep -qiE "segmentation|double free|corrupt|abort" "$tsv_scratch/jalv.log"; then
    cat "$tsv_scratch/jalv.log"
    tsv_fail "$jalv did not end cleanly (status $status)"
fi
echo "PASS: $jalv"
