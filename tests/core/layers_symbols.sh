#!/bin/sh
# No file of libkiv.so calls a function of a folder ranked above its own
# (tests/core/layer_ranks.txt), and none reaches another file through a weak
# reference. Read from the object files' symbols, since a declaration written
# in place of an include shows only at the link: each undefined symbol of an
# object file is resolved to the object file that defines it. Prints each
# offending caller file, symbol and callee file, and fails when there is one;
# a source folder missing from the ranks fails too.
# usage: layers_symbols.sh RANKS OBJECT...   (the objects of the kiv target)
ranks="${1:?usage: layers_symbols.sh RANKS OBJECT...}"
shift
[ "$#" -gt 0 ] || { echo "no object files given"; exit 2; }
[ -r "$ranks" ] || { echo "cannot read $ranks"; exit 2; }
# One line per symbol: the object's source path (what follows kiv.dir/), then
# nm's fields.
report=$(nm -A "$@" | awk -v ranksfile="$ranks" "$(cat "$(dirname "$0")/layer_ranks.awk")"'
BEGIN { read_ranks(ranksfile) }
{
    c = index($0, ":")
    file = substr($0, 1, c - 1)
    sub(/^.*\/kiv\.dir\/(\.\/)?/, "", file)
    sub(/\.o$/, "", file)
    if (!(file in folder)) {
        dir = file
        sub(/\/[^\/]*$/, "", dir)
        folder[file] = dir
        if (!(dir in rank))
            unranked[dir] = 1
    }
    n = split(substr($0, c + 1), f, " ")
    if (n == 2) {
        ref[file SUBSEP f[2]] = f[1]
    } else if (n == 3 && f[2] ~ /^[A-TV-Z]$/) {
        # A symbol defined in several files (inline, template) belongs to the
        # lowest of them.
        s = f[3]
        if (!(s in def) || rank[folder[file]] < rank[folder[def[s]]])
            def[s] = file
    }
}
END {
    for (d in unranked)
        print "folder without a rank in layer_ranks.txt: " d
    for (k in ref) {
        split(k, p, SUBSEP)
        file = p[1]; s = p[2]
        if (ref[k] ~ /^[wv]$/ && s !~ /^_/) {
            print "weak reference: " file " " s (s in def ? " " def[s] : " (defined nowhere)")
            continue
        }
        if (!(s in def) || (folder[file] in unranked) || (folder[def[s]] in unranked))
            continue
        if (rank[folder[def[s]]] > rank[folder[file]])
            print "upward call: " file " " s " " def[s]
    }
}' | sort | c++filt)
if [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
exit 0
