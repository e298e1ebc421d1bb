#!/bin/sh
# The kernel sits below the patcher library, the built-in objects and the
# parameter layer: no file under core/ may include from them. Those layers
# reach the kernel's callers through the hook table in core/base/layerhooks.h.
# Prints each offending line and fails when there is one.
root="${1:?usage: layers_check.sh SOURCE_DIR}"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](jpatcherlib|internals|parameter|kivremote|midisystem)/' "$root/core")
if [ -n "$found" ]; then
    echo "core/ includes from a layer above the kernel:"
    echo "$found"
    exit 1
fi
exit 0
