// Commands and attribute states: handlers, message functions and enablers of
// class commands; disabled, invisible and frozen attributes of one object,
// with the notifications attached clients hear.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

// The object header comes first, so a Thing pointer can be cast to object and back, as the tests
// do. The class reaches the other two fields by byte offset: extension through obex_offset, v
// through the attribute that thing_class adds.
struct Thing {
    object ob;
    void *extension;
    int64_t v;
};

// Call log shared by handler and message_fn, in the order they ran. It lives as long as the
// process, so a test has to clear it before the calls it wants to compare.
std::vector<std::string> &calls()
{
    static std::vector<std::string> log;
    return log;
}

// The result 3 differs from the 0 of message_fn and from the 0 given for an unknown command, so a
// test can tell which one answered.
long handler(void *, symbol *s, long, atom *, atom *)
{
    calls().push_back(std::string("handler ") + s->name);
    return 3;
}

long message_fn(void *, symbol *s, long, atom *, atom *)
{
    calls().push_back(std::string("message ") + s->name);
    return 0;
}

// Answers 1 because a command without an enabler reads as 0; the test can then see that the
// enabler was really asked.
long enabler(void *, symbol *) { return 1; }

// Builds and registers a fresh class for each call. Several tests pass the same suffix "c", so the
// name goes through unique_name to keep their classes apart. The class has no constructor;
// instances come straight from object_alloc.
kivclass *thing_class(const char *suffix)
{
    kivclass *c =
        class_new(unique_name(suffix).c_str(), nullptr, nullptr, sizeof(Thing), nullptr, 0);
    c->obex_offset = offsetof(Thing, extension);
    class_addattr(
        c, (object *)attr_offset_new("v", gensym("long"), 0, nullptr, nullptr, offsetof(Thing, v)));
    class_register(gensym("nobox"), c);
    return c;
}

// The name is copied as text, while data is kept as a bare pointer that is only good for comparing
// identity.
struct Heard {
    std::string message;
    void *data;
};

std::vector<Heard> &heard()
{
    static std::vector<Heard> log;
    return log;
}

// Drops the sender and keeps just the message name and its data, which is all the tests compare.
void client_notify(object *, symbol *, symbol *message, void *, void *data)
{
    heard().push_back({message->name, data});
}

// Attaches a client that records what it hears from x.
object *observe(object *x)
{
    // The class name is fixed, so the class is built and registered once, on the first call, and
    // reused by later tests.
    static kivclass *k = [] {
        kivclass *c =
            class_new("commands_test_client", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        c->obex_offset = offsetof(Thing, extension);
        class_addmethod(c, as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    // x is registered under a unique symbol before the client is attached to it. Clearing the log
    // comes last, so whatever the setup itself caused is not counted. The caller owns the returned
    // client and frees it, here always before x.
    object_register(gensym("nobox"), symbol_unique(), x);
    object *client = object_alloc(k);
    object_attach_byptr(client, x);
    heard().clear();
    return client;
}

std::vector<std::string> heard_messages()
{
    std::vector<std::string> out;
    for (const Heard &h : heard())
        out.push_back(h.message);
    return out;
}

// Reads "v" through the frozen-aware getter. With frozen_only set, an attribute that is not frozen
// gives no value; with 0 the current value is used instead. The getter's own code goes to result,
// and -1 is returned when no atom came back, so tests should not store -1 in v. The atoms belong
// to this function and are freed here.
int64_t frozen_value(Thing *x, long frozen_only, long *result)
{
    long count = 0;
    atom *atoms = nullptr;
    *result = object_attr_getvalueof_frozen(x, gensym("v"), frozen_only, &count, &atoms);
    int64_t v = count > 0 && atoms ? atom_getlong(atoms) : -1;
    if (atoms)
        sysmem_freeptr(atoms);
    return v;
}

}  // namespace

TEST(Commands, MessageFunctionAnswersTheMessageAndTheHandlerTheCommand)
{
    kivclass *c = thing_class("c");
    ASSERT_EQ(
        class_addcommand(c, as_method(handler), as_method(enabler), as_method(message_fn), "copy"),
        0);
    ASSERT_EQ(class_addcommand(c, as_method(handler), nullptr, nullptr, "paste"), 0);
    Thing *x = (Thing *)object_alloc(c);
    calls().clear();
    atom result;
    // The same name takes two routes: sent as a message it reaches message_fn, which returns 0,
    // and handled as a command it reaches handler, which returns 3.
    EXPECT_EQ(object_method_typed(x, gensym("copy"), 0, nullptr, &result), 0);
    EXPECT_EQ(object_handlecommand(x, gensym("copy"), 0, nullptr, &result), 3);
    // "paste" was added without a message function, so sending it as a message falls to its
    // handler, as the log below shows.
    object_method_typed(x, gensym("paste"), 0, nullptr, &result);
    EXPECT_EQ(calls(), (std::vector<std::string>{"message copy", "handler copy", "handler paste"}));

    EXPECT_EQ(object_commandenabled(x, gensym("copy")), 1);
    EXPECT_EQ(object_commandenabled(x, gensym("paste")), 0);  // no enabler
    // Starts out non-null, so the null check after the failed lookup proves that the call cleared
    // it.
    method fn = as_method(handler);
    EXPECT_EQ(object_getenabler(x, gensym("paste"), &fn), -1);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(object_getcommand(x, gensym("paste"), &fn), 0);
    EXPECT_EQ(fn, as_method(handler));
    EXPECT_EQ(object_handlecommand(x, gensym("cut"), 0, nullptr, &result), 0);

    // A class with no commands at all: the lookup fails with -1, but asking whether the command is
    // enabled still answers plain 0.
    kivclass *plain = thing_class("plain");
    Thing *y = (Thing *)object_alloc(plain);
    EXPECT_EQ(object_getcommand(y, gensym("copy"), &fn), -1);
    EXPECT_EQ(object_commandenabled(y, gensym("copy")), 0);
    object_free(x);
    object_free(y);
}

TEST(Commands, DisabledStatesLiveInTheObjectsTable)
{
    kivclass *c = thing_class("c");
    Thing *x = (Thing *)object_alloc(c);
    object *client = observe((object *)x);

    // An unknown attribute is refused before anything else happens: no table appears and the
    // client hears nothing.
    EXPECT_EQ(object_attr_setdisabled(x, gensym("missing"), 1), -1);
    object *table = nullptr;
    EXPECT_NE(object_obex_lookup(x, gensym("disabledattrs"), &table), 0);  // no table made
    EXPECT_TRUE(heard().empty());

    // Without a table the attribute's own "disabled" counts.
    atom one;
    atom_setlong(&one, 1);
    object_attr_addattr_atoms(x, gensym("v"), "disabled", gensym("long"), 0, 1, &one);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("v")), 1);

    // "w" is added to x alone, and its pointer is kept to compare with the data of the
    // notification.
    t_attr *other = attribute_new("w", gensym("long"), 0, nullptr, nullptr);
    object_addattr(x, (object *)other);
    // Adding attributes can notify too, so the log is emptied to leave only what setdisabled
    // sends.
    heard().clear();
    // Any nonzero state counts as disabled: 5 goes in and 1 is read back.
    EXPECT_EQ(object_attr_setdisabled(x, gensym("w"), 5), 0);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("w")), 1);
    ASSERT_EQ(heard_messages(), (std::vector<std::string>{"attr_setdisabled"}));
    EXPECT_EQ(heard()[0].data, (void *)other);
    // Once the table exists, a name it lacks is not disabled, whatever its
    // "disabled" attribute says.
    EXPECT_EQ(object_attr_getdisabled(x, gensym("v")), 0);
    EXPECT_EQ(object_attr_setdisabled(x, gensym("w"), 0), 0);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("w")), 0);
    object_free(client);
    object_free(x);
}

TEST(Commands, InvisibleIsAddedToTheOwnCopyEvenWhenZero)
{
    kivclass *c = thing_class("c");
    Thing *x = (Thing *)object_alloc(c);
    Thing *y = (Thing *)object_alloc(c);
    object *client = observe((object *)x);
    EXPECT_EQ(object_attr_setinvisible(x, gensym("missing"), 1), -1);
    EXPECT_EQ(object_attr_setinvisible(x, gensym("v"), 0), 0);
    object *invisible = object_attr_attr_get(x, gensym("v"), gensym("invisible"));
    ASSERT_NE(invisible, nullptr);
    EXPECT_EQ(object_attr_attr_getlong(x, gensym("v"), gensym("invisible")), 0);
    // y has the same class as x but sees no "invisible", so the change went to x's own copy of the
    // attribute and not to the class's.
    EXPECT_EQ(object_attr_attr_get(y, gensym("v"), gensym("invisible")), nullptr);
    // Only the last message is checked, since making the own copy can be announced before it.
    EXPECT_EQ(heard_messages().back(), "attr_setinvisible");
    // A second call changes the one already there.
    EXPECT_EQ(object_attr_setinvisible(x, gensym("v"), 1), 0);
    EXPECT_EQ(object_attr_attr_get(x, gensym("v"), gensym("invisible")), invisible);
    EXPECT_EQ(object_attr_attr_getlong(x, gensym("v"), gensym("invisible")), 1);
    object_free(client);
    object_free(x);
    object_free(y);
}

// The numbers to follow: 5 is frozen, the live value moves to 7, and copying back restores 5.
// After thawing, 8 is set and frozen, and then 9 is set while savers still get 8.
TEST(Commands, FrozenValueIsKeptForSaversAndCanBeCopiedBack)
{
    kivclass *c = thing_class("c");
    Thing *x = (Thing *)object_alloc(c);
    object *client = observe((object *)x);

    // Never frozen: nothing to thaw, nothing told.
    EXPECT_EQ(object_attr_freeze(x, gensym("v"), 0), -1);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(object_attr_freeze(x, gensym("missing"), 1), -1);

    long r = 0;
    object_attr_setlong(x, gensym("v"), 5);
    // With nothing frozen yet, asking for the frozen value alone fails, even though v holds 5.
    EXPECT_EQ(frozen_value(x, 1, &r), -1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(object_attr_copyfrozenvalue(x, gensym("v")), -1);

    heard().clear();
    ASSERT_EQ(object_attr_freeze(x, gensym("v"), 1), 0);
    // The own copy is made first.
    EXPECT_EQ(heard_messages(), (std::vector<std::string>{"attr_added", "attr_freeze"}));
    // Freezing does not block writes: the live value becomes 7 while the frozen one stays 5.
    object_attr_setlong(x, gensym("v"), 7);
    EXPECT_EQ(frozen_value(x, 0, &r), 5);
    EXPECT_EQ(object_attr_getlong(x, gensym("v")), 7);
    EXPECT_EQ(object_attr_copyfrozenvalue(x, gensym("v")), 0);
    EXPECT_EQ(x->v, 5);

    // Thawing keeps the stored value; freezing again takes the current one.
    ASSERT_EQ(object_attr_freeze(x, gensym("v"), 0), 0);
    object_attr_setlong(x, gensym("v"), 8);
    // Once thawed, the lenient read follows the live value, 8, and the strict read on the next
    // line fails.
    EXPECT_EQ(frozen_value(x, 0, &r), 8);
    EXPECT_EQ(frozen_value(x, 1, &r), -1);
    ASSERT_EQ(object_attr_freeze(x, gensym("v"), 1), 0);
    object_attr_setlong(x, gensym("v"), 9);
    EXPECT_EQ(frozen_value(x, 1, &r), 8);
    object_free(client);
    object_free(x);
}
