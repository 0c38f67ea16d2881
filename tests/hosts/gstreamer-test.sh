#!/usr/bin/env bash
# GStreamer's lv2 element: it must list the plug-in as an audio filter (one stereo
# sink pad and one stereo source pad, from the plug-in's port groups), and a pipeline
# with it renders an impulse file with the echo where `tessivar render` puts it.
source "$(dirname "$0")/lib/common.sh"
tsv_need gst-launch-1.0 gst-inspect-1.0
# A registry of this test's own: GStreamer caches what it found in the LV2 folders.
export GST_REGISTRY=$tsv_scratch/registry.bin
export GST_REGISTRY_FORK=no
GST_DEBUG=lv2:4 gst-inspect-1.0 lv2 > "$tsv_scratch/lv2.txt" 2> "$tsv_scratch/scan.log" ||
    tsv_skip "GStreamer's lv2 element is not installed (gstreamer1.0-plugins-bad)"
gst-inspect-1.0 audiobuffersplit > /dev/null 2>&1 || tsv_skip "GStreamer's audiobuffersplit is not installed"

element=urn-vellacor-tessivar
if ! gst-inspect-1.0 "$element" > "$tsv_scratch/inspect.txt" 2>&1; then
    # GStreamer says why when it scans the LV2 folders.
    grep -h "$element" "$tsv_scratch/scan.log" | sed 's/^.*lv2_plugin_discover:[^ ]* //' || true
    tsv_fail "GStreamer does not list the plug-in as an element"
fi
grep -q "Klass *Filter/Effect/Audio/LV2" "$tsv_scratch/inspect.txt" ||
    tsv_fail "the element is not an audio effect: $(grep Klass "$tsv_scratch/inspect.txt")"
# One sink and one source template, both two channels.
[ "$(grep -c 'channels: 2' "$tsv_scratch/inspect.txt")" -eq 2 ] ||
    tsv_fail "the element's pads are not one stereo sink and one stereo source"

rate=48000 block=256
"$TSV_PROBE" impulse "$tsv_scratch/impulse.wav" $rate $((3 * rate / 2)) $((rate / 2))
# Buffers of exactly one block, so that the plug-in runs with the reference's block.
if ! gst-launch-1.0 -q filesrc location="$tsv_scratch/impulse.wav" ! wavparse ! audioconvert ! \
        "audio/x-raw,format=F32LE,channels=2,rate=$rate,layout=interleaved" ! \
        audiobuffersplit output-buffer-duration=$block/$rate ! \
        $element delay-l=0.25 delay-r=0.125 feedback-ll=0.3 ! audioconvert ! \
        "audio/x-raw,format=F32LE" ! wavenc ! filesink location="$tsv_scratch/gstreamer.wav" \
        > "$tsv_scratch/launch.log" 2>&1; then
    cat "$tsv_scratch/launch.log"
    tsv_fail "the pipeline did not run"
fi
tsv_reference "$tsv_scratch/impulse.wav" "$tsv_scratch/reference.wav" $block \
    "Delay L=0.25" "Delay R=0.125" "Feedback LL=0.3"
tsv_expect_echo "$tsv_scratch/gstreamer.wav" "$tsv_scratch/reference.wav"
echo "PASS: GStreamer"
