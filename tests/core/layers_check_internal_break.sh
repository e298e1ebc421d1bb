#!/bin/sh
# The include check refuses a kernel-internal header above the kernel: in a
# copy of the lists whose list of headers still to be gathered leaves out its
# first entry (which some file above the kernel includes, or the list would
# fail the check), and whose list of internal headers leaves out
# core/internal/callcast.h, layers_check.sh must fail and name both.
# usage: layers_check_internal_break.sh SOURCE_DIR RANKS OBJECT...
root="${1:?usage: layers_check_internal_break.sh SOURCE_DIR RANKS OBJECT...}"
ranks="${2:?usage: layers_check_internal_break.sh SOURCE_DIR RANKS OBJECT...}"
shift 2
here=$(dirname "$0")
lists=$(dirname "$ranks")
copy=$(mktemp -d) || exit 2
trap 'rm -rf "$copy"' EXIT
cp "$ranks" "$copy/layer_ranks.txt" && cp "$lists/layer_mixed_headers.txt" "$copy/" || exit 2
pending=$(sed 's/#.*//; s/[[:space:]]//g; /^$/d' "$lists/layer_internal_pending.txt" | head -n 1)
[ -n "$pending" ] || { echo "no header left in layer_internal_pending.txt to leave out"; exit 2; }
grep -vxF "$pending" "$lists/layer_internal_pending.txt" >"$copy/layer_internal_pending.txt"
grep -v '^core/internal/callcast\.h ' "$lists/layer_internal_headers.txt" >"$copy/layer_internal_headers.txt"
out=$(sh "$here/layers_check.sh" "$root" "$copy/layer_ranks.txt" "$@") && {
    echo "a kernel-internal include above the kernel passed the check"
    exit 1
}
echo "$out" | awk -v h="$pending" '$1 " " $2 " " $3 " " $4 " " $5 == "kernel-internal include above the kernel:" && $7 == h { found = 1 }
    END { exit !found }' || {
    echo "the check failed without naming an include of $pending:"
    echo "$out"
    exit 1
}
echo "$out" | grep -q '^internal header without a row in layer_internal_headers.txt: core/internal/callcast\.h$' || {
    echo "the check failed without naming core/internal/callcast.h:"
    echo "$out"
    exit 1
}
exit 0
