#!/bin/sh
# The header check refuses a header that crosses a floor: in a copy of the
# tree whose kiv/console.h (the base's posting calls) also declares postatom
# of the values, and whose kiv/hashtab.h (a value) includes kiv/object.h (the
# object layer), layers_check.sh must fail and name both.
# usage: layers_check_break.sh SOURCE_DIR RANKS OBJECT...
root=$(cd "${1:?usage: layers_check_break.sh SOURCE_DIR RANKS OBJECT...}" && pwd) || exit 2
ranks="${2:?usage: layers_check_break.sh SOURCE_DIR RANKS OBJECT...}"
shift 2
here=$(dirname "$0")
copy=$(mktemp -d) || exit 2
trap 'rm -rf "$copy"' EXIT
# The tree as it is, but for a copy of its public headers.
for entry in "$root"/* "$root"/.[!.]*; do
    [ -e "$entry" ] || continue
    case "${entry##*/}" in
    include | build) ;;
    *) ln -s "$entry" "$copy/${entry##*/}" ;;
    esac
done
mkdir -p "$copy/include" && cp -R "$root/include/kiv" "$copy/include/kiv" || exit 2
sed -i 's|^KIV_EXPORT void post(const char|KIV_EXPORT void postatom(const atom *a);\n&|' \
    "$copy/include/kiv/console.h"
sed -i 's|^#include "kiv/types.h"|#include "kiv/object.h"\n&|' "$copy/include/kiv/hashtab.h"
grep -q '^KIV_EXPORT void postatom' "$copy/include/kiv/console.h" &&
    grep -q '^#include "kiv/object.h"' "$copy/include/kiv/hashtab.h" || {
    echo "the break could not be made in the copy"
    exit 2
}
out=$(sh "$here/layers_check.sh" "$copy" "$ranks" "$@") && {
    echo "a header crossing a floor passed the check"
    exit 1
}
echo "$out" | grep -q '^header of two ranks: include/kiv/console\.h ' &&
    echo "$out" | grep -q '^upward include: include/kiv/hashtab\.h:[0-9]* kiv/object\.h ' || {
    echo "the check failed without naming kiv/console.h and kiv/hashtab.h:"
    echo "$out"
    exit 1
}
exit 0
