// The "key" and "keyup" objects hear every key event the views report, out
// of four outlets fired right to left, with the modifiers in the classic
// event values. Fresh processes: the shared key outlets, once made, last
// until the program ends.

#include "support/fresh_process.h"

#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/inlet.h"
#include "kiv/internals.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> &heard()
{
    static std::vector<std::string> h;
    return h;
}

// A receiver per outlet: logs "<tag> <outlet> <value>".
struct Probe {
    object ob;
    long tag;
    long outletnum;
};

void probe_int(Probe *x, int64_t n)
{
    heard().push_back(std::to_string(x->tag) + " " + std::to_string(x->outletnum) + " " +
                      std::to_string(n));
}

kivclass *probe_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.keyprobe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, kivtest::as_method(probe_int), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

struct Watched {
    object *obj;
    std::vector<Probe *> probes;
};

Watched watch(const char *cls, long tag)
{
    Watched w{(object *)object_new(gensym("box"), gensym(cls)), {}};
    EXPECT_NE(w.obj, nullptr) << cls;
    for (long k = 0; k < 4 && w.obj; k++) {
        Probe *p = (Probe *)object_alloc(probe_class());
        p->tag = tag;
        p->outletnum = k;
        outlet_add((outlet *)outlet_nth(w.obj, k), p);
        w.probes.push_back(p);
    }
    return w;
}

void unwatch(Watched &w)
{
    object_free(w.obj);
    for (Probe *p : w.probes)
        object_free(p);
}

}  // namespace

TEST(KeyObjects, EveryKeyObjectHearsEveryPressRightToLeft)
{
    kivtest::in_fresh_process([] {
        internals_initclass();
        Watched one = watch("key", 1), two = watch("key", 2);
        EXPECT_EQ(inlet_count(one.obj), 0);
        struct Case {
            long a, b, modifiers, c;
            long taken;
            std::vector<std::string> want;  // of object 1; object 2 hears the same
        };
        const Case cases[] = {
            {97, 0, 0, 97, 1, {"1 3 97", "1 2 0", "1 1 0", "1 0 97"}},
            // Shift with Option; no platform code; no character.
            {0, -1, 2 | 8, 40, 1, {"1 3 40", "1 2 2560"}},
            {65, 7, 1 | 4 | 256, 65, 1, {"1 3 65", "1 2 5376", "1 1 7", "1 0 65"}},
            // Mouse buttons and control-click don't pass; 0x200 keeps it all.
            {98, 9, 16 | 128, 98, 1, {"1 3 98", "1 2 0", "1 1 9", "1 0 98"}},
            {99, 9, 0x200, 99, 1, {}},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.modifiers);
            heard().clear();
            EXPECT_EQ(kiv_unicodekeydown(k.a, k.b, k.modifiers, k.c), k.taken);
            std::vector<std::string> mine, theirs;
            for (const std::string &line : heard())
                (line[0] == '1' ? mine : theirs).push_back(line);
            EXPECT_EQ(mine, k.want);
            EXPECT_EQ(theirs.size(), k.want.size());
        }
        // Releases belong to keyup objects: none exists yet.
        heard().clear();
        EXPECT_EQ(kiv_unicodekeyup(97, 0, 0, 97), 0);
        EXPECT_TRUE(heard().empty());
        Watched up = watch("keyup", 3);
        EXPECT_EQ(kiv_unicodekeyup(97, 5, 0, 97), 1);
        EXPECT_EQ(heard().size(), 4u);
        // A freed key object hears nothing more; the other still does.
        unwatch(one);
        heard().clear();
        EXPECT_EQ(kiv_unicodekeydown(97, 1, 0, 97), 1);
        EXPECT_EQ(heard(), (std::vector<std::string>{"2 3 97", "2 2 0", "2 1 1", "2 0 97"}));
        unwatch(two);
        unwatch(up);
    });
}
