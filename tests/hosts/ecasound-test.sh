#!/usr/bin/env bash
# ecasound renders an impulse through the plug-in. ecasound sets every control it is
# not given to 0, so all 55 are given: the start values `tessivar params` lists, with
# the test's own settings in their place. The result must be the samples that
# `tessivar render` gives with ecasound's block length.
source "$(dirname "$0")/lib/common.sh"
tsv_need ecasound python3

rate=48000 block=256
settings=("Delay L=0.25" "Delay R=0.125" "Feedback LL=0.3")
"$TSV_PROBE" impulse "$tsv_scratch/impulse.wav" $rate $((3 * rate / 2)) $((rate / 2))

# Index, name and start value of every parameter; a setting replaces its value.
"$TSV_CLI" params 2> /dev/null | python3 "$(dirname "$0")/lib/params.py" > "$tsv_scratch/params.txt" ||
    tsv_fail "tessivar params does not list the 55 parameters"
values=$(awk -F'\t' -v settings="$(printf '%s\n' "${settings[@]}")" '
    BEGIN { n = split(settings, list, "\n"); for (i = 1; i <= n; ++i) { split(list[i], kv, "="); set[kv[1]] = kv[2] } }
    { value = $3; if ($2 in set) { value = set[$2]; used[$2] = 1 }; out = out (NR > 1 ? "," : "") value }
    END { for (name in set) if (!(name in used)) { print "unknown parameter " name > "/dev/stderr"; exit 1 }
          print out }' "$tsv_scratch/params.txt")

if ! ecasound -q -f:f32_le,2,$rate -b:$block -i "$tsv_scratch/impulse.wav" \
        -elv2:urn:vellacor:tessivar,"$values" -o "$tsv_scratch/ecasound.wav" > "$tsv_scratch/ecasound.log" 2>&1 ||
        [ ! -s "$tsv_scratch/ecasound.wav" ]; then
    if grep -qi "lv2" "$tsv_scratch/ecasound.log" && grep -qi "not found\|unknown" "$tsv_scratch/ecasound.log"; then
        cat "$tsv_scratch/ecasound.log"
        tsv_fail "ecasound does not find the plug-in"
    fi
    cat "$tsv_scratch/ecasound.log"
    tsv_fail "ecasound did not render"
fi

tsv_reference "$tsv_scratch/impulse.wav" "$tsv_scratch/reference.wav" $block "${settings[@]}"
tsv_expect_echo "$tsv_scratch/ecasound.wav" "$tsv_scratch/reference.wav"
"$TSV_PROBE" equal "$tsv_scratch/ecasound.wav" "$tsv_scratch/reference.wav" ||
    tsv_fail "ecasound's render differs from tessivar render"
echo "PASS: ecasound"
