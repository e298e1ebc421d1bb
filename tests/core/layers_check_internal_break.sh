#!/bin/sh
# The include check refuses a kernel-internal header above the kernel: in a
# copy of the tree where a file of the first folder above the kernel also
# includes a header of core/ outside core/internal/ (one the list of headers
# still to be gathered does not name), and a copy of the lists whose list of
# internal headers leaves out core/internal/callcast.h, layers_check.sh must
# fail and name both.
# usage: layers_check_internal_break.sh SOURCE_DIR RANKS OBJECT...
root=$(cd "${1:?usage: layers_check_internal_break.sh SOURCE_DIR RANKS OBJECT...}" && pwd) || exit 2
ranks="${2:?usage: layers_check_internal_break.sh SOURCE_DIR RANKS OBJECT...}"
shift 2
here=$(dirname "$0")
lists=$(dirname "$ranks")
copy=$(mktemp -d) || exit 2
trap 'rm -rf "$copy"' EXIT
strip() { sed 's/#.*//; s/[[:space:]]//g; /^$/d' "$1"; }

# The upper file: the first source of the first top-level folder ranked above
# every core/ folder (the probes under tests/ include what they test).
top=$(awk '!/^#/ && NF >= 2 && $2 ~ /^core\// && $1 + 0 > t { t = $1 + 0 } END { print t }' "$ranks")
upper=$(awk -v t="$top" '!/^#/ && NF >= 2 && $1 + 0 > t && $2 !~ /\// { print $2 }' "$ranks" |
    while read -r dir; do
        for f in "$root/$dir"/*.cpp; do
            [ -f "$f" ] && { echo "$dir/${f##*/}"; break 2; }
        done
    done)
# The header: the first of core/ outside core/internal/ that is not listed
# as still to be gathered.
header=$(cd "$root" && for h in core/*/*.h; do
    case "$h" in core/internal/*) continue ;; esac
    strip "$lists/layer_internal_pending.txt" | grep -qxF "$h" || { echo "$h"; break; }
done)
[ -n "$upper" ] && [ -n "$header" ] || { echo "no upper file or no core/ header to make the break with"; exit 2; }

# The tree as it is, but for copies of core/ (whose headers the check must
# find as files) and of the upper file's folder.
mkdir "$copy/tree" "$copy/lists" || exit 2
for entry in "$root"/* "$root"/.[!.]*; do
    [ -e "$entry" ] || continue
    case "${entry##*/}" in
    core | build | "${upper%%/*}") ;;
    *) ln -s "$entry" "$copy/tree/${entry##*/}" ;;
    esac
done
cp -R "$root/core" "$root/${upper%%/*}" "$copy/tree/" || exit 2
sed -i "1i #include \"$header\"" "$copy/tree/$upper" || exit 2

cp "$ranks" "$copy/lists/layer_ranks.txt" && cp "$lists/layer_mixed_headers.txt" \
    "$lists/layer_internal_pending.txt" "$copy/lists/" || exit 2
grep -v '^core/internal/callcast\.h ' "$lists/layer_internal_headers.txt" >"$copy/lists/layer_internal_headers.txt"
out=$(sh "$here/layers_check.sh" "$copy/tree" "$copy/lists/layer_ranks.txt" "$@") && {
    echo "a kernel-internal include above the kernel passed the check"
    exit 1
}
echo "$out" | awk -v at="$upper:1" -v h="$header" '$1 " " $2 " " $3 " " $4 " " $5 == "kernel-internal include above the kernel:" && $6 == at && $7 == h { found = 1 }
    END { exit !found }' || {
    echo "the check failed without naming the include of $header in $upper:"
    echo "$out"
    exit 1
}
echo "$out" | grep -q '^internal header without a row in layer_internal_headers.txt: core/internal/callcast\.h$' || {
    echo "the check failed without naming core/internal/callcast.h:"
    echo "$out"
    exit 1
}
exit 0
