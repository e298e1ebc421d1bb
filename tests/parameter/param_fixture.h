// A parameter object on an owner of the tests' own: a nobox class with an
// extension and a "parameter_enable" attribute, holding the parameter object
// under "_parameter" as a parameter-enabled box would.

#pragma once

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace paramtest {

// Stands in for a parameter-enabled box. The obex pointer has to be a member because owner_class
// gives the class its offset, and the "_parameter" entry stored in SetUp depends on it.
struct Owner {
    object ob;
    void *obex;
    long parameter_enable;
};

// Builds and registers the class on the first call only: the static initialiser runs once, so
// later tests share the same class pointer.
inline kivclass *owner_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("param_test_owner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, (long)offsetof(Owner, obex));
        // With no getter or setter given, the attribute works straight on the struct field at this
        // offset.
        class_addattr(k,
                      (object *)attr_offset_new("parameter_enable", _sym_long, 0, nullptr, nullptr,
                                                (long)offsetof(Owner, parameter_enable)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class ParamFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = (object *)object_alloc(owner_class());
        ASSERT_TRUE(owner);
        p = (object *)object_new(S("nobox"), S("param_object"), owner);
        ASSERT_TRUE(p);
        object_obex_storeflags(owner, S("_parameter"), p, 2);
        object_attr_setlong(owner, S("parameter_enable"), 1);
    }
    void TearDown() override
    {
        // The parameter goes first, since it was created with the owner as its argument; both are
        // freed here explicitly.
        object_free(p);
        object_free(owner);
    }

    // Takes the atoms by value because the attribute call wants a mutable pointer; setl("x", 3)
    // arrives here as one long atom.
    void set(const char *attr, std::vector<atom> v)
    {
        object_attr_setvalueof(p, S(attr), (long)v.size(), v.data());
    }
    void setf(const char *attr, double v) { set(attr, {fl(v)}); }
    void setl(const char *attr, long v) { set(attr, {lg(v)}); }

    std::vector<atom> get(const char *attr)
    {
        // Starting from zero and null leaves the allocation to the attribute call, so the array is
        // this method's to free.
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(p, S(attr), &n, &av);
        // A null array gives an empty vector, whatever the count says.
        std::vector<atom> out(av, av + (av ? n : 0));
        if (av)
            sysmem_freeptr(av);
        return out;
    }

    static atom fl(double v)
    {
        atom a;
        atom_setfloat(&a, v);
        return a;
    }
    static atom lg(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    static atom sy(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }

    object *owner = nullptr;
    object *p = nullptr;
};

}  // namespace paramtest
