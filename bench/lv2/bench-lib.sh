# What the LV2 bench scripts share; sourced by run-lv2bench.sh and run-host-costs.sh.
#
#   tsv_bench_setting BUNDLE FOLDER ORDER STEP_TIME
#       a copy of the Tessivar bundle in FOLDER whose Turtle file carries the Filter
#       Order and the Step Time as the ports' defaults (lv2bench runs every plug-in at
#       its port defaults)
#   tsv_bench_write_sections DOC SECTION...
#       puts each "<!-- BEGIN name --> ... <!-- END name -->" SECTION into DOC in place
#       of the one of that name, or at its end

tsv_bench_setting() {
    mkdir -p "$2"
    cp -r "$1" "$2/"
    python3 - "$2/tessivar.lv2/tessivar.ttl" "$3" "$4" <<'PY'
import re, sys
path, order, step = sys.argv[1], sys.argv[2], sys.argv[3]
text = open(path).read()
for symbol, value in (("filter_order", order), ("step_time", step)):
    port = re.compile(r'(lv2:symbol "%s" ;\s*lv2:name "[^"]*" ;\s*lv2:default )[0-9.eE+-]+' % symbol)
    text, n = port.subn(r'\g<1>' + value, text)
    if n != 1:
        sys.exit("%s port not found in %s" % (symbol, path))
open(path, "w").write(text)
PY
}

tsv_bench_write_sections() {
    local doc=$1
    shift
    [ -f "$doc" ] || printf '# Performance\n\nEach section below is written by the bench script it names.\n' >"$doc"
    python3 - "$doc" "$@" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
for section in sys.argv[2:]:
    name = re.match(r'<!-- BEGIN ([a-z0-9-]+) -->', section).group(1)
    block = re.compile(r'<!-- BEGIN %s -->.*?<!-- END %s -->' % (name, name), re.S)
    if block.search(text):
        text = block.sub(lambda m: section, text)
    else:
        text = text.rstrip('\n') + '\n\n' + section + '\n'
open(path, 'w').write(text)
PY
}
