#!/bin/sh
# No source file of libkiv.so includes a header of a folder ranked above its
# own (tests/core/layer_ranks.txt). A header under a folder belongs to that
# folder. A header of include/kiv/ belongs to the folder that defines most of
# the functions it declares (read from the object files' symbols), so that a
# kernel file reaching the patcher library through kiv/jpatcher.h counts the
# same as one including jpatcherlib/document/ directly; a header that
# declares no function of the library (types, error codes) belongs to none.
# Such a header is held like a source file of its folder: its own includes
# point downward only (an include kept for code outside the kernel, under
# "#ifndef KIV_BUILDING_KERNEL", is not the kernel's), and it declares the
# functions of one rank only, or it fails as a header of two ranks (except
# the headers that layer_mixed_headers.txt, beside RANKS, lists as still to
# be split, which are held to neither).
# The kernel's internal headers that the floors above it may use are
# gathered in core/internal/; layer_internal_headers.txt, beside RANKS, gives
# each the kernel folder it belongs to, and it is held like a header of that
# folder. A file of a folder ranked above the kernel (above every core/
# folder) may include no other header of core/ (except those that
# layer_internal_pending.txt lists as still to be gathered or replaced by a
# public one, which only shrinks, and holds no header that nothing above
# includes); an internal header without a row, or a row without its header,
# fails too.
# A ranked folder without a row in README.md's map fails too, as does a row
# of the map naming a folder that is not there.
# Prints each offending line with both folders, and fails when there is one.
# usage: layers_check.sh SOURCE_DIR RANKS OBJECT...   (the objects of the kiv target)
root="${1:?usage: layers_check.sh SOURCE_DIR RANKS OBJECT...}"
ranks="${2:?usage: layers_check.sh SOURCE_DIR RANKS OBJECT...}"
shift 2
[ "$#" -gt 0 ] || { echo "no object files given"; exit 2; }
[ -r "$ranks" ] || { echo "cannot read $ranks"; exit 2; }
[ -d "$root/include/kiv" ] || { echo "no include/kiv under $root"; exit 2; }
here=$(dirname "$0")

dirs=$(awk "$(cat "$here/layer_ranks.awk")"'
BEGIN { read_ranks(ARGV[1]); for (d in rank) print d; exit }' "$ranks" | sort)
files=$(for dir in $dirs; do
    for f in "$root/$dir"/*.c "$root/$dir"/*.cpp "$root/$dir"/*.h "$root/$dir"/*.inc; do
        [ -f "$f" ] && echo "${f#"$root"/}"
    done
done
for f in "$root"/core/internal/*.h; do
    [ -f "$f" ] && echo "${f#"$root"/}"
done)
lists=$(dirname "$ranks")

# One stream, in the order the pass needs it: the functions the objects
# define ("def SYMBOL OBJECT"), the functions each header of include/kiv/
# declares ("decl HEADER NAME"), every file of the tree ("file PATH"), then
# every include line of the ranked folders ("include FILE:LINE:TEXT").
report=$(
    nm -A --defined-only "$@" | awk '{
        c = index($0, ":")
        n = split(substr($0, c + 1), f, " ")
        if (n == 3 && f[2] ~ /^[TW]$/)
            print "def", f[3], substr($0, 1, c - 1)
    }'
    for h in "$root"/include/kiv/*.h; do
        sed -n 's/.*KIV_EXPORT[^(]*[^A-Za-z0-9_(]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$h" |
            sed "s|^|decl kiv/${h##*/} |"
    done
    (cd "$root" && find . \( -path ./build -o -path ./.git \) -prune -o -type f -print) | sed 's|^\./|file |'
    sed 's/#.*//; /^[[:space:]]*$/d; s/^[[:space:]]*/mixed /' "$lists/layer_mixed_headers.txt"
    sed 's/#.*//; /^[[:space:]]*$/d; s/^[[:space:]]*/internal /' "$lists/layer_internal_headers.txt"
    sed 's/#.*//; /^[[:space:]]*$/d; s/^[[:space:]]*/pending /' "$lists/layer_internal_pending.txt"
    for h in "$root"/include/kiv/*.h; do
        awk -v name="kiv/${h##*/}" '
            /^[[:space:]]*#[[:space:]]*ifndef[[:space:]]+KIV_BUILDING_KERNEL/ { outside = 1 }
            /^[[:space:]]*#[[:space:]]*endif/ { outside = 0 }
            /^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]/ {
                if (!outside) print "hinclude " name ":" FNR ":" $0
            }' "$h"
    done
    (cd "$root" && echo "$files" |
        xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' /dev/null) |
        sed 's/^/include /'
)
report=$(echo "$report" | awk -v ranksfile="$ranks" "$(cat "$here/layer_ranks.awk")"'
BEGIN { read_ranks(ranksfile) }
function folder(path) {
    if (path in floor) return floor[path]
    sub(/\/[^\/]*$/, "", path)
    return path
}
# The highest rank of the core/ folders: a folder above it is an upper floor.
function kernel_top(    d, top) {
    top = -1
    for (d in rank) if (d ~ /^core\// && rank[d] > top) top = rank[d]
    return top
}
# Each internal header has its row and each row its header.
function internal_rows(    f) {
    for (f in exists)
        if (f ~ /^core\/internal\/[^\/]*\.h$/ && !(f in floor))
            print "internal header without a row in layer_internal_headers.txt: " f
    for (f in floor)
        if (!(f in exists)) print "layer_internal_headers.txt names a header that is not there: " f
        else if (!(floor[f] in rank)) print "layer_internal_headers.txt gives " f " an unranked folder: " floor[f]
}
# a/b/../c -> a/c
function normal(path,    n, p, out, i, k) {
    n = split(path, p, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (p[i] == "." || p[i] == "") continue
        if (p[i] == ".." && k > 0) { k--; continue }
        out[++k] = p[i]
    }
    path = out[1]
    for (i = 2; i <= k; i++) path = path "/" out[i]
    return path
}
# Each header goes to the folder defining most of its functions, the
# lowest-ranked one on a tie.
function owners(    k, p, h, d) {
    for (k in count) {
        split(k, p, SUBSEP)
        h = p[1]; d = p[2]
        if (!(h in owner) || count[k] > count[h SUBSEP owner[h]] ||
            (count[k] == count[h SUBSEP owner[h]] && rank[d] < rank[owner[h]]))
            owner[h] = d
    }
}
# A header declaring functions of folders of two ranks.
function two_ranks(    k, p, h, d, seen, list) {
    for (k in count) {
        split(k, p, SUBSEP)
        h = p[1]; d = p[2]
        if (!(d in rank) || (h in mixed)) continue
        if ((h in first) && rank[first[h]] != rank[d] && !((h, d) in seen)) {
            print "header of two ranks: include/" h " (" first[h] " " rank[first[h]] ", " d " " rank[d] ")"
            seen[h, d] = 1
        } else if (!(h in first))
            first[h] = d
    }
}
$1 == "def" {
    if (!($2 in where)) {
        file = $3
        sub(/^.*\/kiv\.dir\/(\.\/)?/, "", file)
        where[$2] = folder(file)
    }
    next
}
$1 == "decl" { if ($3 in where) count[$2 SUBSEP where[$3]]++; next }
$1 == "file" { exists[$2] = 1; next }
$1 == "mixed" { mixed[$2] = 1; next }
$1 == "internal" { floor[$2] = $3; next }
$1 == "pending" { pending[$2] = 1; next }
$1 == "hinclude" {
    if (!decided) { owners(); decided = 1 }
    line = substr($0, 10)
    c = index(line, ":"); file = substr(line, 1, c - 1); line = substr(line, c + 1)
    c = index(line, ":"); at = "include/" file ":" substr(line, 1, c - 1)
    name = line
    sub(/^[^"<]*["<]/, "", name); sub(/[">].*$/, "", name)
    if (!(file in owner) || (file in mixed) || !(name ~ /^kiv\//) || !(name in owner)) next
    from = owner[file]; target = owner[name]
    if ((target in rank) && rank[target] > rank[from])
        print "upward include: " at " " name " (" target " " rank[target] " over " from " " rank[from] ")"
    next
}
$1 == "include" {
    if (!decided) { owners(); decided = 1 }
    if (!mixed_told) { two_ranks(); internal_rows(); top = kernel_top(); mixed_told = 1 }
    line = substr($0, 9)
    c = index(line, ":"); file = substr(line, 1, c - 1); line = substr(line, c + 1)
    c = index(line, ":"); at = file ":" substr(line, 1, c - 1)
    name = line
    sub(/^[^"<]*["<]/, "", name); sub(/[">].*$/, "", name)
    from = folder(file)
    dir = file; sub(/\/[^\/]*$/, "", dir)
    # The probes declare test-only functions of every layer, each defined in
    # the file of its own layer under KIV_TEST_PROBES; their header is a list of
    # names, not a layer of its own.
    if (name == "tests/probes/probes.h") next
    if (name ~ /^kiv\//) {
        if (!(name in owner)) next
        target = owner[name]
    } else if (name in exists) {
        target = folder(name)
    } else if (normal(dir "/" name) in exists) {
        name = normal(dir "/" name)
        target = folder(name)
    } else
        next
    # The probes are test code: they include what they test.
    if (rank[from] > top && from !~ /^tests\// && name ~ /^core\// && !(name in floor) && (name in pending))
        still[name] = 1
    else if (rank[from] > top && from !~ /^tests\// && name ~ /^core\// && !(name in floor))
        print "kernel-internal include above the kernel: " at " " name " (" from " " rank[from] "; the upper floors include core/internal/ only)"
    if ((target in rank) && rank[target] > rank[from])
        print "upward include: " at " " name " (" target " " rank[target] " over " from " " rank[from] ")"
}
END {
    for (h in pending)
        if (!(h in still))
            print "layer_internal_pending.txt names a header no floor above the kernel includes: " h
}' | sort)

# The README's layout table is the map of the folders: each ranked one has
# its row.
rows=$(for dir in $dirs; do
    grep -qF "| \`$dir/\` |" "$root/README.md" || echo "folder without a row in README.md's layout: $dir"
done)
# ... and each folder the map names is on disk.
stale=$(grep -o '| `[^`]*/` |' "$root/README.md" | sed 's/^| `//; s/\/` |$//' | while read -r dir; do
    [ -d "$root/$dir" ] || echo "README.md's map names a folder that is not there: $dir"
done)
report=$(printf '%s\n%s\n%s\n' "$rows" "$stale" "$report" | sed '/^$/d')
if [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
exit 0
