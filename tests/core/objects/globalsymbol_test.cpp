// Global symbols (referrers told of binds and unbinds, records kept while
// referred to or bound, one record per name and class, only the bound object
// unbinds), symbol objects and single copies.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/globalsymbol.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// Binds objects to names, attaches clients to the same names, and checks who is told what through
// a shared log. A thing is both the object that gets bound and the client that listens: its
// "notify" method appends to heard(), with its id telling the listeners apart. The fixture makes
// the classes and things and frees the things after the test body, so a test has to undo its binds
// and references itself before it returns. The last tests cover symbol objects in a linked list,
// creating them by name, and the lookup of single copies.
struct thing {
    object ob;
    // Reserved for the object's extension data; make_class() tells the class where it lies.
    void *extension;
    int id;
};

// One notification as a client received it. For binding and unbinding messages, data is the object
// being bound or unbound.
struct Heard {
    int client;
    std::string message;
    void *data;
    bool operator==(const Heard &o) const
    {
        return client == o.client && message == o.message && data == o.data;
    }
};

// A function-local static is built on first use and lives on between tests, which is why SetUp()
// clears it.
std::vector<Heard> &heard()
{
    static std::vector<Heard> log;
    return log;
}

// The name symbol and the sender are left out of the log, so the tests compare the listener, the
// message and the data.
void thing_notify(thing *x, symbol *, symbol *message, void *, void *data)
{
    heard().push_back({x->id, message->name, data});
}

class GlobalSymbol : public testing::Test
{
protected:
    void SetUp() override { heard().clear(); }

    // A class of its own name (suffix) whose objects hear notifications.
    kivclass *make_class(const char *class_name)
    {
        kivclass *c = class_new(class_name, nullptr, nullptr, sizeof(thing), nullptr, 0);
        // Without this offset the class would not know which field of thing holds the extension
        // pointer.
        c->obex_offset = offsetof(thing, extension);
        class_addmethod(c, as_method(thing_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }
    // The fixture keeps the pointer and frees it in TearDown(), so a test must not free a thing it
    // got here.
    thing *make(kivclass *c, int id)
    {
        thing *x = (thing *)object_alloc(c);
        x->id = id;
        made.push_back(x);
        return x;
    }
    void TearDown() override
    {
        for (thing *x : made)
            object_free(x);
    }

    // Built anew with the fixture for each test, so binds made in one test do not meet those of
    // another.
    std::string name = unique_name("name");
    std::vector<thing *> made;
};

}  // namespace

TEST_F(GlobalSymbol, ReferenceBeforeBindHearsTheBinding)
{
    kivclass *c = make_class(unique_name("kind").c_str());
    thing *client = make(c, 1), *bound = make(c, 2);
    // Null means that nothing is bound yet, but the client is attached all the same, as the next
    // bind shows.
    EXPECT_EQ(globalsymbol_reference(&client->ob, name.c_str(), c->name->name), nullptr);
    EXPECT_EQ(globalsymbol_bind(&bound->ob, name.c_str()), 0);
    // A single entry: the client with id 1 hears it, while the bound object, id 2, is not told of
    // its own binding.
    EXPECT_EQ(heard(), (std::vector<Heard>{{1, "globalsymbol_binding", bound}}));

    // The bound object broadcasts through the name.
    globalsymbol_notify(&bound->ob, name.c_str(), gensym("changed"), (void *)42);
    EXPECT_EQ(heard().back(), (Heard{1, "changed", (void *)42}));

    // The unbind comes before the dereference because the client has to be still attached to hear
    // it.
    globalsymbol_unbind(&bound->ob, name.c_str());
    EXPECT_EQ(heard().back(), (Heard{1, "globalsymbol_unbinding", bound}));
    globalsymbol_dereference(&client->ob, name.c_str(), c->name->name);
}

TEST_F(GlobalSymbol, BindBeforeReferenceAnswersTheBoundObject)
{
    kivclass *c = make_class(unique_name("kind").c_str());
    thing *client = make(c, 1), *bound = make(c, 2);
    ASSERT_EQ(globalsymbol_bind(&bound->ob, name.c_str()), 0);
    EXPECT_TRUE(heard().empty());
    // A late client learns of the bound object from the return value. No "globalsymbol_binding"
    // message follows, as the empty log at the end confirms.
    EXPECT_EQ(globalsymbol_reference(&client->ob, name.c_str(), c->name->name), bound);
    globalsymbol_dereference(&client->ob, name.c_str(), c->name->name);
    globalsymbol_unbind(&bound->ob, name.c_str());
    EXPECT_TRUE(heard().empty());  // dereferenced before the unbind
}

TEST_F(GlobalSymbol, RecordOutlivesAnUnbindWhileReferredToAndGoesWithTheLastReferrer)
{
    kivclass *c = make_class(unique_name("kind").c_str());
    const char *cls = c->name->name;
    thing *client = make(c, 1), *first = make(c, 2), *second = make(c, 3);
    globalsymbol_reference(&client->ob, name.c_str(), cls);
    globalsymbol_bind(&first->ob, name.c_str());
    globalsymbol_unbind(&first->ob, name.c_str());
    // The same record serves a new bind: the referrer hears it.
    globalsymbol_bind(&second->ob, name.c_str());
    EXPECT_EQ(heard().back(), (Heard{1, "globalsymbol_binding", second}));
    // Both holds on the record have to go, the bind here and the client's reference on the next
    // line, before the name starts afresh.
    globalsymbol_unbind(&second->ob, name.c_str());
    globalsymbol_dereference(&client->ob, name.c_str(), cls);
    // Gone with the last dereference: a fresh record has nobody attached.
    heard().clear();
    thing *later = make(c, 4);
    globalsymbol_bind(&later->ob, name.c_str());
    EXPECT_TRUE(heard().empty());
    // A null client makes the call a plain lookup of what is bound. It still counts as a reference
    // and is paired with a dereference.
    EXPECT_EQ(globalsymbol_reference(nullptr, name.c_str(), cls), later);
    globalsymbol_dereference(nullptr, name.c_str(), cls);
    globalsymbol_unbind(&later->ob, name.c_str());
}

TEST_F(GlobalSymbol, OnlyTheBoundObjectUnbinds)
{
    kivclass *c = make_class(unique_name("kind").c_str());
    thing *client = make(c, 1), *bound = make(c, 2), *other = make(c, 3);
    globalsymbol_reference(&client->ob, name.c_str(), c->name->name);
    globalsymbol_bind(&bound->ob, name.c_str());
    // Drops the binding message so that the check below sees just what the wrong object's unbind
    // causes.
    heard().clear();
    globalsymbol_unbind(&other->ob, name.c_str());
    EXPECT_TRUE(heard().empty());
    // The bind has survived: the lookup still answers the first object.
    EXPECT_EQ(globalsymbol_reference(nullptr, name.c_str(), c->name->name), bound);
    globalsymbol_dereference(nullptr, name.c_str(), c->name->name);
    globalsymbol_unbind(&bound->ob, name.c_str());
    globalsymbol_dereference(&client->ob, name.c_str(), c->name->name);
}

TEST_F(GlobalSymbol, ANameIsBoundForOneClassAtATime)
{
    kivclass *a = make_class(unique_name("a").c_str());
    kivclass *b = make_class(unique_name("b").c_str());
    thing *x = make(a, 1), *y = make(b, 2);
    ASSERT_EQ(globalsymbol_bind(&x->ob, name.c_str()), 0);
    {
        ConsoleCapture console;
        // A reference for the other class is its own record: nothing bound.
        EXPECT_EQ(globalsymbol_reference(nullptr, name.c_str(), b->name->name), nullptr);
        globalsymbol_dereference(nullptr, name.c_str(), b->name->name);
        // The same name is now bound twice, to x under class a and to y under class b, with no
        // error. The lookup below shows that the second bind left the first in place.
        EXPECT_EQ(globalsymbol_bind(&y->ob, name.c_str()), 0);
        EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
        EXPECT_EQ(globalsymbol_reference(nullptr, name.c_str(), a->name->name), x);
        globalsymbol_dereference(nullptr, name.c_str(), a->name->name);
    }
    globalsymbol_unbind(&y->ob, name.c_str());
    globalsymbol_unbind(&x->ob, name.c_str());
}

// "a_b" of class "c" and "a" of class "b_c" are different pairs, though
// their texts join to the same "a_b_c". (Each test runs in its own process,
// so the short class names are free.)
TEST_F(GlobalSymbol, PairsThatJoinToTheSameTextStayApart)
{
    // The exact class names matter here, so unique_name() is not used.
    thing *x = make(make_class("c"), 1);
    thing *y = make(make_class("b_c"), 2);
    ASSERT_EQ(globalsymbol_bind(&x->ob, "a_b"), 0);
    ConsoleCapture console;
    EXPECT_EQ(globalsymbol_bind(&y->ob, "a"), 0);
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
    EXPECT_EQ(globalsymbol_reference(nullptr, "a_b", "c"), x);
    EXPECT_EQ(globalsymbol_reference(nullptr, "a", "b_c"), y);
    // The two pairs get different keys, so neither lookup can answer the other's object.
    EXPECT_NE(globalsymbol_hash("a_b", "c"), globalsymbol_hash("a", "b_c"));
    globalsymbol_dereference(nullptr, "a_b", "c");
    globalsymbol_dereference(nullptr, "a", "b_c");
    globalsymbol_unbind(&x->ob, "a_b");
    globalsymbol_unbind(&y->ob, "a");
}

TEST_F(GlobalSymbol, EmptyAndOverlongNamesAreRefused)
{
    kivclass *c = make_class(unique_name("kind").c_str());
    thing *client = make(c, 1);
    EXPECT_EQ(globalsymbol_reference(&client->ob, "", c->name->name), nullptr);
    EXPECT_EQ(globalsymbol_bind(&client->ob, ""), -1);
    EXPECT_EQ(globalsymbol_bind(&client->ob, nullptr), -1);
    std::string longname(1100, 'n');
    // Capturing starts after the calls with empty and null names, so the single error counted
    // below belongs to the overlong bind.
    ConsoleCapture console;
    EXPECT_EQ(globalsymbol_bind(&client->ob, longname.c_str()), -1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR).size(), 1u);
    EXPECT_EQ(globalsymbol_reference(&client->ob, longname.c_str(), c->name->name), nullptr);
    EXPECT_EQ(globalsymbol_hash(longname.c_str(), "x"), nullptr);
}

TEST(SymObject, HoldsItsSymbolAndMatchesIt)
{
    t_symobject *a = symobject_new(gensym("alpha"));
    // Made from null, the object still holds a symbol and not a null pointer.
    t_symobject *none = symobject_new(nullptr);
    ASSERT_TRUE(a && none);
    EXPECT_EQ(object_classname(a), gensym("symobject"));
    EXPECT_EQ(none->sym, gensym(""));
    EXPECT_EQ(a->flags, 0);
    EXPECT_EQ(a->data, nullptr);
    t_linklist *list = linklist_new();
    // The object that does not match goes first, so finding "alpha" has to give index 1. A result
    // of 0 would mean that the match function accepts anything.
    linklist_append(list, none);
    linklist_append(list, a);
    void *found = nullptr;
    EXPECT_EQ(linklist_findfirst(list, &found, symobject_linklist_match, gensym("alpha")), 1);
    EXPECT_EQ(found, a);
    // Minus one means no match, as 0 is a valid index.
    EXPECT_EQ(linklist_findfirst(list, &found, symobject_linklist_match, gensym("beta")), -1);
    object_free(list);  // frees both symbol objects with it
}

TEST(SymObject, IsMadeByNameWithAnOptionalSymbol)
{
    atom arg;
    atom_setsym(&arg, gensym("beta"));
    // The single atom becomes the object's symbol.
    auto *x = (t_symobject *)object_new_typed(gensym("nobox"), gensym("symobject"), 1, &arg);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->sym, gensym("beta"));
    object_free(x);
}

TEST(OneCopy, TheClassStandsInPatchersAndAMissingFileLoadsNothing)
{
    EXPECT_NE(class_findbyname(gensym("box"), gensym("onecopy")), nullptr);
    EXPECT_EQ(onecopy_fileload("no such patcher.kivpat", 0), nullptr);
}
