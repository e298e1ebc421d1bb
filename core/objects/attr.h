// Kernel-internal parts of the attribute objects: the value types and their
// conversion to and from atoms, shared by the attribute classes and the clip
// filter. The exported layer is include/kiv/attr.h; the makers with the
// name already a symbol are in core/internal/attranswer.h.

#pragma once

#include "core/internal/attranswer.h"
#include "kiv/attr.h"

enum class AttrType {
    Char,
    Long,
    Int32,
    Filepath,
    Float32,
    Float64,
    Symbol,
    Object,
    Atom,
    Unknown
};

// "filepath" is a type of its own only where filepath_ok (attr_offset);
// elsewhere it is unknown.
AttrType attr_type_kind(symbol *type, bool filepath_ok);
// Element size in bytes; 0 after "attribute: unknown type '%s'".
long attr_type_size(symbol *type, bool filepath_ok);
void attr_type_read(AttrType t, const char *p, atom *a);
void attr_type_write(AttrType t, char *p, const atom *a);

// Whether x is an object of one of the four attribute classes.
bool attr_isattribute(const object *x);
// What "getmethod" answers for x, one of those objects, read from its record
// without sending the message.
method attr_record_method(object *x, symbol *which);
