// Kernel-internal parts of the atom converters: room for a run of atoms on
// the stack up to N, allocated beyond, for the helpers that build atoms from
// plain values. The exported layer is include/kiv/atomtext.h; GotAtoms, which
// frees the atoms a getter handed out, is in core/internal/callcast.h.

#pragma once

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

template <long N> class AtomRoom
{
    atom fixed[N];

public:
    // atoms is null only when more than N atoms were asked for and could not
    // be allocated.
    explicit AtomRoom(long count)
        : atoms(count > N ? (atom *)sysmem_newptr((t_ptr_size)count * sizeof(atom)) : fixed)
    {}
    ~AtomRoom()
    {
        if (atoms && atoms != fixed)
            sysmem_freeptr(atoms);
    }
    AtomRoom(const AtomRoom &) = delete;
    AtomRoom &operator=(const AtomRoom &) = delete;

    atom *atoms;
};
