// Objects describing their state to a preset being stored: "pack" keeps
// all of its elements however many there are, and "send" stores what the
// receivers of its name describe as its own messages, so a recall reaches
// them through the name.

#include "internals/ctl_harness.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/preset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ctltest::Box;

// The messages in a collection buffer, each as its atoms' text; an object
// atom reads as its class name in brackets.
std::vector<std::string> messages(t_binbuf *b)
{
    std::vector<std::string> out(1);
    long ti = 0, vi = 0;
    atom a;
    while (!binbuf_getatom(b, &ti, &vi, &a)) {
        std::string &m = out.back();
        switch (atom_gettype(&a)) {
        case ATOM_SEMI:
            out.emplace_back();
            continue;
        case ATOM_OBJ:
            m += std::string(m.empty() ? "" : " ") + "<" + object_classname(atom_getobj(&a))->name +
                 ">";
            continue;
        case ATOM_SYM:
            m += std::string(m.empty() ? "" : " ") + atom_getsym(&a)->name;
            continue;
        default:
            m += std::string(m.empty() ? "" : " ") + std::to_string(atom_getlong(&a));
        }
    }
    if (out.back().empty())
        out.pop_back();
    return out;
}

// Stores into a fresh buffer for the life of the collection.
struct Collection {
    t_binbuf *buffer = (t_binbuf *)binbuf_new();
    t_binbuf *was = preset_swapcollection(buffer);
    ~Collection()
    {
        preset_swapcollection(was);
        object_free(buffer);
    }
};

// A receiver that describes itself as two messages.
struct Describer {
    object ob;
};
void describer_preset(Describer *x)
{
    preset_int(x, 5);
    preset_store("ossll", x, object_classname(x), gensym("range"), 1L, 2L);
}
kivclass *describer_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("preset_protocol_test.describer", nullptr, nullptr,
                                sizeof(Describer), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(describer_preset), "preset", 0);
        return k;
    }();
    return c;
}

TEST(PresetProtocol, PackKeepsEveryElement)
{
    std::string args;
    for (int k = 0; k < 200; k++)
        args += std::to_string(k) + " ";
    Box pack("pack", args);
    ASSERT_TRUE(pack);
    {
        Collection c;
        object_method(pack.x, gensym("preset"));
        std::vector<std::string> got = messages(c.buffer);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].rfind("<pack> pack list 0 1 2 ", 0), 0u) << got[0];
        EXPECT_EQ(got[0].substr(got[0].size() - 8), " 198 199");
    }
    // Outside a collection nothing is written anywhere.
    object_method(pack.x, gensym("preset"));
}

TEST(PresetProtocol, SendStoresWhatItsReceiversDescribeAsItsOwnMessages)
{
    Box send("send", "preset_protocol_test.name");
    Box receive("receive", "preset_protocol_test.name");
    ASSERT_TRUE(send && receive);
    Describer *d = (Describer *)object_alloc(describer_class());
    outlet_add(outlet_nth(receive.x, 0), d);
    {
        Collection c;
        object_method(send.x, gensym("preset"));
        EXPECT_EQ(messages(c.buffer),
                  (std::vector<std::string>{"<send> send int 5", "<send> send range 1 2"}));
    }
    outlet_rm(outlet_nth(receive.x, 0), d);
    object_free(d);
}

}  // namespace
