#!/bin/sh
# Each public header of include/kiv/ compiles alone: as the first and only
# include of a C file and of a C++ file outside the kernel (an external's
# view), and of a C++ file of the kernel (KIV_BUILDING_KERNEL, where the
# headers split along a floor no longer include their other halves), with
# warnings as errors. Prints each header that does not, with the compiler's
# first lines, and fails when there is one.
# usage: headers_alone.sh C_COMPILER CXX_COMPILER INCLUDE_DIR GENERATED_INCLUDE_DIR
cc="${1:?usage: headers_alone.sh CC CXX INCLUDE_DIR GENERATED_INCLUDE_DIR}"
cxx="${2:?usage: headers_alone.sh CC CXX INCLUDE_DIR GENERATED_INCLUDE_DIR}"
include="${3:?usage: headers_alone.sh CC CXX INCLUDE_DIR GENERATED_INCLUDE_DIR}"
generated="${4:?usage: headers_alone.sh CC CXX INCLUDE_DIR GENERATED_INCLUDE_DIR}"
[ -d "$include/kiv" ] || { echo "no kiv/ under $include"; exit 2; }
failed=0
for h in "$include"/kiv/*.h; do
    name="kiv/${h##*/}"
    kernel="$cxx -x c++ -std=c++20 -DKIV_BUILDING_KERNEL=1"
    for how in "$cc -x c -std=c11" "$cxx -x c++ -std=c++20" "$kernel"; do
        # $how is split on purpose: the compiler and its options.
        # shellcheck disable=SC2086
        out=$(printf '#include "%s"\n' "$name" |
            $how -fsyntax-only -Wall -Wextra -Werror -I"$include" -I"$generated" - 2>&1) || {
            echo "$name does not compile alone ($how):"
            echo "$out" | head -n 5
            failed=1
        }
    done
done
exit "$failed"
