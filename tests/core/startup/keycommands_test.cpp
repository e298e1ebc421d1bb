// User key commands: "definecommand" records, and the list the patcher view
// shows for a context, sorted without regard to case and filtered by what the
// name space can insert.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/interface.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

void send(const char *selector, std::vector<atom> args)
{
    object_method_typed(gensym("kiv")->thing, gensym(selector), (long)args.size(), args.data(),
                        nullptr);
}

std::vector<std::string> listed(const char *name_space, const char *context)
{
    long count = 0;
    symbol **keys = nullptr, **texts = nullptr;
    interface_getkeycommands(gensym(name_space), gensym(context), &count, &keys, &texts);
    std::vector<std::string> out;
    for (long i = 0; i < count; ++i)
        out.push_back(std::string(keys[i]->name) + "=" + texts[i]->name);
    sysmem_freeptr(keys);
    sysmem_freeptr(texts);
    return out;
}

TEST(KeyCommands, ListedInCaseFreeOrderWithWhatTheNameSpaceCanInsert)
{
    send("definecommand", {sym("b"), sym("kc_ctx"), sym("keycommandmenu")});
    send("definecommand", {sym("A"), sym("kc_ctx"), sym("insertobj"), sym("kc_no_such_class")});
    send("definecommand", {sym("c"), sym("kc_ctx"), sym("keycommandmenu")});
    send("definecommand", {sym("c"), sym("kc_ctx"), sym("keycommandmenu"), sym("again")});
    send("definecommandinstructions", {sym("kc_ctx"), sym("c"), sym("Show the menu")});
    // Too few atoms: ignored.
    send("definecommand", {sym("d"), sym("kc_ctx")});

    // In "box" every command is listed; elsewhere an insertobj command only
    // when its class exists there.
    EXPECT_EQ(listed("box", "kc_ctx"), (std::vector<std::string>{"A=", "b=", "c=Show the menu"}));
    EXPECT_EQ(listed("nobox", "kc_ctx"), (std::vector<std::string>{"b=", "c=Show the menu"}));
    EXPECT_TRUE(listed("box", "kc_none").empty());
    EXPECT_EQ(interface_insertobj_lookup(gensym("kc_no_such_class")), gensym("A"));
    EXPECT_EQ(interface_insertobj_lookup(gensym("kc_other")), nullptr);

    // The second definition of "c" replaced the first.
    atom key[2] = {sym("kc_ctx"), sym("c")};
    atom result{};
    object_method_typed(gensym("kiv")->thing, gensym("lookupcommand"), 2, key, &result);
    ASSERT_EQ(atom_gettype(&result), ATOM_OBJ);
    long count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms((t_atomarray *)atom_getobj(&result), &count, &atoms);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(atom_getsym(atoms + 3), gensym("again"));
}

}  // namespace
