// What the tests of the "kiv" receiver share: the receiver itself, a recorder
// that takes the replies of "get" messages, and a fixture that names it.

#pragma once

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jcrypto.h"
#include "kiv/jdialog.h"
#include "kiv/sysmem.h"
#include "kiv/kivobj.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/locatefile.h"
#include "kiv/legacy.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/fileops.h"
#include "kiv/sysalert.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kivtest {

// Looks the binding up at each call, so the result is null while nothing is bound to "kiv".
inline object *kiv() { return gensym("kiv")->thing; }

// A receiver for the "get" replies: remembers the last message it got.
struct Recorder {
    // Has to stay the first field: the allocated object is cast straight to Recorder, and its
    // address is what gets bound to the reply symbol.
    object ob;
    symbol *selector;
    long argc;
    atom argv[4];
};

// Only fills the constructor slot of class_new; the fixture makes its recorder with object_alloc
// and never runs this.
inline void *recorder_new() { return nullptr; }
// The one place replies are stored; the int and float handlers come here too. At most four atoms
// are copied, while argc keeps the count as sent.
inline void recorder_anything(Recorder *x, symbol *s, long argc, atom *argv)
{
    x->selector = s;
    x->argc = argc;
    for (long i = 0; i < argc && i < 4; i++)
        x->argv[i] = argv[i];
}
// A bare number carries no selector or atom, so both are rebuilt here and ask() can print 5 as
// "int 5".
inline void recorder_int(Recorder *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    recorder_anything(x, gensym("int"), 1, &a);
}
inline void recorder_float(Recorder *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    recorder_anything(x, gensym("float"), 1, &a);
}

class KivReceiver : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(kiv(), nullptr);
        // Each test registers a class of its own and none is taken away again, so the name must
        // differ every time.
        kivclass *c = class_new(kivtest::unique_name("recorder").c_str(), as_method(recorder_new),
                                nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(c, as_method(recorder_int), "int", ATOM_LONG, 0);
        class_addmethod(c, as_method(recorder_float), "float", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(recorder_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), c);
        recorder = (Recorder *)object_alloc(c);
        ASSERT_NE(recorder, nullptr);
        // The reply goes to whatever object this symbol is bound to, so ask() only has to pass the
        // symbol.
        name = gensym(kivtest::unique_name("reply").c_str());
        name->thing = &recorder->ob;
    }

    void TearDown() override
    {
        // Unbound before the free, so the symbol never points at a freed object.
        name->thing = nullptr;
        object_free(recorder);
    }

    void send(const char *selector, std::vector<atom> args = {})
    {
        typedmess(kiv(), gensym(selector), (short)args.size(), args.data());
    }

    // Sends a "get" message naming the recorder; returns what came back.
    std::string ask(const char *selector)
    {
        // A cleared selector is how silence is told from a reply; without this, the reply to an
        // earlier message would be returned again. The reply must arrive while send() is still
        // running.
        recorder->selector = nullptr;
        recorder->argc = 0;
        atom a;
        atom_setsym(&a, name);
        send(selector, {a});
        if (!recorder->selector)
            return "(nothing)";
        std::ostringstream out;
        out << recorder->selector->name;
        for (long i = 0; i < recorder->argc; i++) {
            const atom &v = recorder->argv[i];
            if (v.type == ATOM_LONG)
                out << ' ' << v.value.integer;
            else if (v.type == ATOM_FLOAT)
                out << ' ' << v.value.real;
            else if (v.type == ATOM_SYM)
                out << ' ' << v.value.sym->name;
        }
        return out.str();
    }

    Recorder *recorder = nullptr;
    symbol *name = nullptr;
};

inline atom L(int64_t n) { atom a; atom_setlong(&a, n); return a; }
inline atom F(double f) { atom a; atom_setfloat(&a, f); return a; }
inline atom Sy(const char *s) { atom a; atom_setsym(&a, gensym(s)); return a; }

}  // namespace kivtest
