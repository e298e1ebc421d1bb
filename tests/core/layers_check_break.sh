#!/bin/sh
# The header check refuses a header that crosses a floor: in a copy of the
# ranks whose list of headers still to be split leaves out kiv/console.h
# (which declares the base's posting calls beside postatom of the values),
# layers_check.sh must fail and name it.
# usage: layers_check_break.sh SOURCE_DIR RANKS OBJECT...
root="${1:?usage: layers_check_break.sh SOURCE_DIR RANKS OBJECT...}"
ranks="${2:?usage: layers_check_break.sh SOURCE_DIR RANKS OBJECT...}"
shift 2
here=$(dirname "$0")
copy=$(mktemp -d) || exit 2
trap 'rm -rf "$copy"' EXIT
cp "$ranks" "$copy/layer_ranks.txt" || exit 2
cp "$(dirname "$ranks")/layer_internal_headers.txt" "$(dirname "$ranks")/layer_internal_pending.txt" "$copy/" || exit 2
grep -v '^kiv/console\.h$' "$(dirname "$ranks")/layer_mixed_headers.txt" >"$copy/layer_mixed_headers.txt"
out=$(sh "$here/layers_check.sh" "$root" "$copy/layer_ranks.txt" "$@") && {
    echo "a header of two ranks passed the check"
    exit 1
}
echo "$out" | grep -q '^header of two ranks: include/kiv/console\.h ' || {
    echo "the check failed without naming kiv/console.h:"
    echo "$out"
    exit 1
}
exit 0
