// Attribute tables of classes and objects: an object's own attributes hide
// its class's, names are listed once, selectors resolve to getters and
// setters, values are read and written by name with "attr_modified" (and
// "attr_added" / "attr_deleted") told to attached clients, the class hooks,
// and "get" + name messages that report through "dumpout". The attributes
// here are a small stand-in class answering the messages an attribute
// answers.

#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

// A long value stored at a byte offset of its owner.
struct fake_attr {
    // The header is the first member, so a fake_attr pointer and an object pointer to it hold the
    // same address; the casts between the two throughout the tests depend on that.
    object ob;
    symbol *name;
    long flags;
    // Counted from the start of the target, not of the attribute. Two attributes may name the same
    // field: "extra", "own" and "shared" below are all given the offset of size.
    long offset;
};

// Instances of owner classes and the attached clients share this layout. The long fields are what
// the attributes read and write through their offsets, so a change in field order needs no change
// in the tests.
struct owner {
    object ob;
    // The class makers below store this field's offset in obex_offset; the tests do not read or
    // write it themselves.
    void *extension;
    long color;
    long size;
    owner *redirect;  // the target of the "attr_gettarget" hook, when set
};

// One notice as a client received it. The message text is copied, while sender and data are kept
// as bare pointers that the tests compare by address and do not read through.
struct Heard {
    std::string message;
    void *sender;
    void *data;
};

// One log serves all the clients in the program, so a single change heard by two clients leaves
// two entries. It also outlives each test, which is why the tests clear it before counting.
std::vector<Heard> &heard()
{
    static std::vector<Heard> log;
    return log;
}

// Count and atoms carry information both ways. A caller that passes a count of 0 or a null array
// gets a newly allocated atom and has to release it with sysmem_freeptr; a caller with room for at
// least one atom gets its own memory filled and its pointer left as it was.
long attr_read(owner *target, fake_attr *a, long *count, atom **atoms)
{
    if (*count < 1 || !*atoms)
        *atoms = (atom *)sysmem_newptr(sizeof(atom));
    *count = 1;
    // The value is taken from target, so one attribute held by a class can serve many instances,
    // and a redirected call reads from whichever object it is given.
    atom_setlong(*atoms, *(long *)((char *)target + a->offset));
    return 0;
}

// Stores the first atom as a long in the target's field and ignores further atoms.
long attr_write(owner *target, fake_attr *a, long count, atom *atoms)
{
    // The count is checked before atoms is looked at, so a call with 0 and a null array returns -1
    // without dereferencing it. The write test uses exactly that call to get a failing setter.
    if (count < 1)
        return -1;
    *(long *)((char *)target + a->offset) = atom_getlong(atoms);
    return 0;
}

void *attr_getname(fake_attr *a) { return a->name; }
// The message methods return void *, so numbers travel as pointer-sized values and the asker casts
// them back.
void *attr_getflags(fake_attr *a) { return (void *)a->flags; }
void *attr_setflags(fake_attr *a, long flags)
{
    a->flags = flags;
    return nullptr;
}
// A set 0x100 bit refuses reading: flags of 0 give 1, flags of 0x100 give 0. Writing is governed
// separately by 0x200 in the next method, so either can be refused alone.
void *attr_usercanget(fake_attr *a) { return (void *)(long)!(a->flags & 0x100); }
void *attr_usercanset(fake_attr *a) { return (void *)(long)!(a->flags & 0x200); }
// Hands out the accessor function instead of calling it. Comparing pointers is enough because
// gensym gives one symbol per text. The selector test expects exactly these two functions back.
void *attr_getmethod(fake_attr *, symbol *which)
{
    if (which == gensym("get"))
        return (void *)as_method(attr_read);
    if (which == gensym("set"))
        return (void *)as_method(attr_write);
    // Any other selector is answered with null, meaning there is no such accessor.
    return nullptr;
}

kivclass *attr_class()
{
    // The static initialiser runs on the first call and not again, so the class is built and
    // registered once under its fixed name and all attributes share it.
    static kivclass *c = [] {
        kivclass *k =
            class_new("attrtable_test_attr", nullptr, nullptr, sizeof(fake_attr), nullptr, 0);
        class_addmethod(k, as_method(attr_getname), "getname", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_getmethod), "getmethod", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_getflags), "getflags", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_setflags), "setflags", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_usercanget), "usercanget", ATOM_CANT, 0);
        class_addmethod(k, as_method(attr_usercanset), "usercanset", ATOM_CANT, 0);
        // Some tests expect an attribute to be copied, not shared, so the class has to answer a
        // clone request as well.
        class_addmethod(k, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

fake_attr *make_attr(const char *name, long offset, long flags = 0)
{
    fake_attr *a = (fake_attr *)object_alloc(attr_class());
    // A null name still becomes a symbol, so a->name can be dereferenced even for the nameless
    // attribute of the refusal test.
    a->name = name ? gensym(name) : gensym("");
    a->offset = offset;
    a->flags = flags;
    return a;
}

// The receiving client is not recorded, so entries from two clients look alike and a test tells
// them apart by sender or by their number.
void client_notify(object *, symbol *, symbol *message, void *sender, void *data)
{
    heard().push_back({message->name, sender, data});
}

// Clients reuse the size and extension slot of owner, but their class has no attributes and adds
// just the "notify" message. Like attr_class, it is built once and shared by the tests.
kivclass *client_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("attrtable_test_client", nullptr, nullptr, sizeof(owner), nullptr, 0);
        k->obex_offset = offsetof(owner, extension);
        class_addmethod(k, as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// An owner class with class attributes "color" and "size".
kivclass *owner_class(const char *suffix, uint64_t flags = 0)
{
    // Several tests ask for the suffix "c"; the unique name keeps their classes from meeting a
    // name that is already taken in "nobox".
    kivclass *c =
        class_new(unique_name(suffix).c_str(), nullptr, nullptr, sizeof(owner), nullptr, 0);
    c->obex_offset = offsetof(owner, extension);
    // The flags are merged in so that whatever class_new set survives. CLASS_FLAG_NOATTRIBUTES is
    // therefore present before the two additions below, which are still expected to return 0: the
    // flag does not make adding fail.
    c->flags |= flags;
    class_register(gensym("nobox"), c);
    EXPECT_EQ(class_addattr(c, (object *)make_attr("color", offsetof(owner, color))), 0);
    EXPECT_EQ(class_addattr(c, (object *)make_attr("size", offsetof(owner, size))), 0);
    return c;
}

// Registers the object and attaches a client that records what it hears.
object *observe(object *x, const char *name)
{
    // The log is cleared as the last step, so notices from setup or from an earlier test do not
    // count. Calling this twice in one test also wipes what the first client heard in between. The
    // caller frees the returned client.
    EXPECT_EQ(object_register(gensym("nobox"), gensym(name), x), x);
    object *client = object_alloc(client_class());
    EXPECT_EQ(object_attach_byptr(client, x), 0);
    heard().clear();
    return client;
}

// The texts are copied, so the result stays valid after the caller releases the array of symbols.
std::vector<std::string> names_of(long count, symbol **names)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(names[i]->name);
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(Attrtable, OwnAttributesHideTheClassesAndNamesAreListedOnce)
{
    kivclass *c = owner_class("c");
    owner *x = (owner *)object_alloc(c);
    // Same name as the class's attribute but a different object, so comparing pointers shows which
    // of the two a lookup found.
    fake_attr *own_color = make_attr("color", offsetof(owner, size));
    fake_attr *extra = make_attr("extra", offsetof(owner, size));
    EXPECT_EQ(object_addattr(x, (object *)own_color), 0);
    EXPECT_EQ(object_addattr(x, (object *)extra), 0);

    EXPECT_EQ(object_attr_get(x, gensym("color")), (object *)own_color);
    EXPECT_EQ(class_attr_get(c, gensym("color")), class_attr_get(c, gensym("color")));
    EXPECT_NE(class_attr_get(c, gensym("color")), (object *)own_color);
    EXPECT_EQ(object_attr_get(x, gensym("size")), class_attr_get(c, gensym("size")));
    EXPECT_EQ(object_attr_get(x, gensym("missing")), nullptr);
    EXPECT_EQ(object_attr_get(nullptr, gensym("color")), nullptr);

    // Starting from 0 and null asks for a new array, which this test then releases itself.
    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(x, &count, &names), 0);
    Strings listed = names_of(count, names);
    // Four attributes are in play, two of the class and two of the object, but "color" occurs in
    // both tables and is listed once, which leaves three names.
    ASSERT_EQ(listed.size(), 3u);
    // Class names first, then the object's own that the class lacks.
    EXPECT_TRUE(
        std::is_permutation(listed.begin(), listed.begin() + 2, Strings{"color", "size"}.begin()));
    EXPECT_EQ(listed[2], "extra");
    sysmem_freeptr(names);

    // A class without attribute messages leaves the outputs alone.
    kivclass *closed = owner_class("closed", CLASS_FLAG_NOATTRIBUTES);
    owner *y = (owner *)object_alloc(closed);
    // The outputs start with recognisable values: a count of 99 and a pointer to a local. The call
    // returns 0 and changes neither, so a return of 0 alone does not tell a caller that the
    // outputs were filled.
    symbol *marker = gensym("untouched");
    long keep_count = 99;
    symbol **keep = &marker;
    EXPECT_EQ(object_attr_getnames(y, &keep_count, &keep), 0);
    EXPECT_EQ(keep_count, 99);
    EXPECT_EQ(keep, &marker);
    object_free(y);
    object_free(x);
}

// A selector that starts with "get" is matched against the attribute named by the rest, and a bare
// attribute name stands for the setter. "getcolor" thus leads to attr_read with is_get 1, and
// "color" to attr_write with is_get 0.
TEST(Attrtable, SelectorsResolveToGettersAndSetters)
{
    kivclass *c = owner_class("c");
    kivclass *closed = owner_class("closed", CLASS_FLAG_NOATTRIBUTES);
    owner *x = (owner *)object_alloc(c);
    owner *y = (owner *)object_alloc(closed);
    fake_attr *own = make_attr("own", offsetof(owner, size));
    object_addattr(x, (object *)own);
    struct Case {
        owner *target;
        const char *selector;
        method expected;
        const char *attr;  // null: no attribute written out
        long is_get;
    } cases[] = {
        {x, "getcolor", as_method(attr_read), "color", 1},
        {x, "color", as_method(attr_write), "color", 0},
        {x, "getown", as_method(attr_read), "own", 1},  // the object's own table
        {x, "own", as_method(attr_write), "own", 0},
        {x, "getnothing", nullptr, nullptr, 0},
        {x, "get", nullptr, nullptr, 0},
        {y, "getcolor", nullptr, nullptr, 0},  // no attribute messages
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.selector);
        // Both outputs start with values that no case expects, x and 7, so an output that was left
        // unwritten would show up as a failure.
        object *attr = (object *)x;
        long is_get = 7;
        EXPECT_EQ(object_attr_method(k.target, gensym(k.selector), &attr, &is_get), k.expected);
        EXPECT_EQ(is_get, k.is_get);
        // For the class without attribute messages just the method and is_get are checked; what
        // happens to attr is not asserted there.
        if (k.attr) {
            EXPECT_EQ(object_attr_get(k.target, gensym(k.attr)), attr);
        } else if (k.target == x) {
            EXPECT_EQ(attr, nullptr);
        }
    }
    object *attr = nullptr;
    long is_get = 0;
    EXPECT_EQ(class_attr_method(c, gensym("getsize"), &attr, &is_get), as_method(attr_read));
    EXPECT_EQ(attr, class_attr_get(c, gensym("size")));
    // attr still holds the "size" attribute from the call before, so finding null afterwards shows
    // that a null class clears the output too.
    EXPECT_EQ(class_attr_method(nullptr, gensym("getsize"), &attr, &is_get), nullptr);
    EXPECT_EQ(attr, nullptr);
    object_free(y);
    object_free(x);
}

TEST(Attrtable, WritingByNameNotifiesAttachedClientsAndReadingDoesNot)
{
    kivclass *c = owner_class("c");
    owner *x = (owner *)object_alloc(c);
    object *client = observe((object *)x, "attrtable_test_write");
    // Kept so that the data of each notice can be matched with the attribute by address.
    object *color = object_attr_get(x, gensym("color"));

    atom seven;
    atom_setlong(&seven, 7);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("color"), 1, &seven), 0);
    EXPECT_EQ(x->color, 7);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].message, "attr_modified");
    EXPECT_EQ(heard()[0].sender, x);
    EXPECT_EQ(heard()[0].data, color);
    // make_attr left the flags at 0, so this bit can only have been set in the course of the
    // write.
    EXPECT_TRUE(((fake_attr *)color)->flags & 0x20000000);

    // A failing setter's result is passed on; the write is still announced.
    heard().clear();
    EXPECT_EQ(object_attr_setvalueof(x, gensym("color"), 0, nullptr), -1);
    EXPECT_EQ(heard().size(), 1u);

    heard().clear();
    // No array is offered here, so the getter allocates one and the test has to free it.
    long count = 0;
    atom *atoms = nullptr;
    EXPECT_EQ(object_attr_getvalueof(x, gensym("color"), &count, &atoms), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(atoms), 7);
    sysmem_freeptr(atoms);
    // The caller's array is filled when it has room.
    atom mine;
    // The call takes the address of a pointer, so the local atom needs a pointer variable of its
    // own. That it still points at mine afterwards shows that nothing was allocated in its place.
    atom *mine_ptr = &mine;
    count = 1;
    EXPECT_EQ(object_attr_getvalueof(x, gensym("color"), &count, &mine_ptr), 0);
    EXPECT_EQ(mine_ptr, &mine);
    EXPECT_EQ(atom_getlong(&mine), 7);
    EXPECT_TRUE(heard().empty());

    // Missing attributes: -1, nothing told.
    EXPECT_EQ(object_attr_setvalueof(x, gensym("missing"), 1, &seven), -1);
    EXPECT_EQ(object_attr_getvalueof(x, gensym("missing"), &count, &atoms), -1);
    EXPECT_EQ(object_attr_setvalueof(nullptr, gensym("color"), 1, &seven), -1);
    EXPECT_EQ(object_attr_touch(x, gensym("missing")), -1);
    EXPECT_TRUE(heard().empty());

    // Touching announces without writing, once per name in a text.
    EXPECT_EQ(object_attr_touch(x, gensym("size")), 0);
    // Leading, trailing and repeated blanks and the tab separate names without producing empty
    // ones, and the unknown "nothing" is passed over while the result stays 0. The single touch
    // above gives one notice and this text two, for "color" and then "size", which makes three.
    char text[] = "  color size\tnothing ";
    EXPECT_EQ(object_attr_touch_parse(x, text), 0);
    ASSERT_EQ(heard().size(), 3u);
    EXPECT_EQ(heard()[1].data, color);
    EXPECT_EQ(heard()[2].data, object_attr_get(x, gensym("size")));
    EXPECT_EQ(x->color, 7);

    // The user flags of the attribute answer for the owner.
    ((fake_attr *)color)->flags |= 0x200;
    EXPECT_EQ(object_attr_usercanget(x, gensym("color")), 1);
    EXPECT_EQ(object_attr_usercanset(x, gensym("color")), 0);
    EXPECT_EQ(object_attr_usercanget(x, gensym("missing")), 0);
    // The client goes first, while the object it is attached to still exists; the other tests keep
    // the same order.
    object_free(client);
    object_free(x);
}

TEST(Attrtable, AddingAndDeletingOwnAttributesIsAnnounced)
{
    kivclass *c = owner_class("c");
    owner *x = (owner *)object_alloc(c);
    object *client = observe((object *)x, "attrtable_test_add");
    fake_attr *extra = make_attr("extra", offsetof(owner, size));
    EXPECT_EQ(object_addattr(x, (object *)extra), 0);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].message, "attr_added");
    EXPECT_EQ(heard()[0].data, extra);

    heard().clear();
    // Deleting an unknown name returns 0 here because x has had an attribute of its own. The
    // object named bare further down has had none, and there the same kind of call returns -1.
    EXPECT_EQ(object_deleteattr(x, gensym("nothing")), 0);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(object_deleteattr(x, gensym("extra")), 0);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].message, "attr_deleted");
    // Just the address is compared; nothing reads through extra once it has been deleted.
    EXPECT_EQ(heard()[0].data, extra);
    EXPECT_EQ(object_attr_get(x, gensym("extra")), nullptr);

    // Refusals.
    fake_attr *nameless = make_attr(nullptr, 0);
    // The -2 result covers an attribute without a usable name as well as a null attribute, class
    // or object.
    EXPECT_EQ(object_addattr(x, (object *)nameless), -2);
    EXPECT_EQ(class_addattr(c, (object *)nameless), -2);
    EXPECT_EQ(object_addattr(x, nullptr), -2);
    EXPECT_EQ(class_addattr(nullptr, (object *)nameless), -2);
    EXPECT_EQ(object_deleteattr(nullptr, gensym("extra")), -2);
    owner *bare = (owner *)object_alloc(c);
    EXPECT_EQ(object_deleteattr(bare, gensym("extra")), -1);
    // A refused attribute stays with the caller, so the one object offered several times above is
    // freed once here.
    object_free(nameless);

    // A table of attributes gives the object a copy of each.
    t_hashtab *table = hashtab_new(0);
    // The copy has to be a separate object: the table is freed below while bare still holds its
    // attribute.
    fake_attr *shared = make_attr("shared", offsetof(owner, size));
    hashtab_store(table, gensym("shared"), (object *)shared);
    EXPECT_EQ(object_attrhash_apply(bare, table), 0);
    object *copy = object_attr_get(bare, gensym("shared"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, (object *)shared);
    object_free(table);
    for (object *o : {(object *)bare, client, (object *)x})
        object_free(o);
}

// Sticky entries take effect at the moment an attribute is added and do not reach back. "later"
// receives a copy of "category", while "color", added by owner_class beforehand, has none.
TEST(Attrtable, StickyAttributesAreCopiedToAttributesAddedLater)
{
    kivclass *c = owner_class("c");  // "color" and "size" came before the sticky one
    fake_attr *category = make_attr("category", 0);
    ASSERT_EQ(class_sticky(c, gensym("sticky_attr"), gensym("category"), (object *)category), 0);
    fake_attr *later = make_attr("later", offsetof(owner, size));
    ASSERT_EQ(class_addattr(c, (object *)later), 0);
    // The lookup is made on the attribute itself, since an attribute is an object that can carry
    // attributes. Its class sets no obex_offset, unlike the owner classes, and the copy is still
    // expected to be found.
    object *copy = object_attr_get(later, gensym("category"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, (object *)category);
    EXPECT_EQ(((fake_attr *)copy)->name, gensym("category"));
    EXPECT_EQ(object_attr_get(class_attr_get(c, gensym("color")), gensym("category")), nullptr);
}

namespace {

// Kept at file level because the hook is given just the object and a name. It has to be set before
// "dynamic" is asked for.
object *hook_attr = nullptr;

void *hook_attr_get(owner *, symbol *name)
{
    return name == gensym("dynamic") ? hook_attr : nullptr;
}

// redirect is read before any test code has set it, so the fallback to x relies on object_alloc
// handing out zeroed memory.
void *hook_gettarget(owner *x, symbol *) { return x->redirect ? x->redirect : x; }

}  // namespace

TEST(Attrtable, ClassHooksSupplyAttributesAndTargets)
{
    kivclass *c = owner_class("c");
    class_addmethod(c, as_method(hook_attr_get), "attr_get", ATOM_CANT, 0);
    class_addmethod(c, as_method(hook_gettarget), "attr_gettarget", ATOM_CANT, 0);
    // This attribute is added to neither the class nor an object, so a lookup that finds it must
    // have gone through the hook. It also leaves the test as its owner, which is why it is freed
    // by hand at the end.
    hook_attr = (object *)make_attr("dynamic", offsetof(owner, size));
    owner *x = (owner *)object_alloc(c);
    owner *memory = (owner *)object_alloc(c);
    EXPECT_EQ(object_attr_get(x, gensym("dynamic")), hook_attr);
    EXPECT_EQ(object_attr_get(x, gensym("nothing")), nullptr);

    // Writes land in the target's memory and are told by both.
    object *client = observe((object *)x, "attrtable_test_holder");
    object *target_client = observe((object *)memory, "attrtable_test_target");
    // Set after both clients are attached. From here the write of 5 takes its attribute from the
    // "attr_get" hook and its memory from the "attr_gettarget" hook, so it lands in memory->size
    // while x->size stays 0. The holder's notice comes before the target's.
    x->redirect = memory;
    EXPECT_EQ(object_attr_gettarget(x, gensym("color")), memory);
    atom five;
    atom_setlong(&five, 5);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("dynamic"), 1, &five), 0);
    EXPECT_EQ(memory->size, 5);
    EXPECT_EQ(x->size, 0);
    ASSERT_EQ(heard().size(), 2u);
    EXPECT_EQ(heard()[0].sender, x);
    EXPECT_EQ(heard()[1].sender, memory);
    for (object *o : {client, target_client, (object *)memory, (object *)x, hook_attr})
        object_free(o);
}

namespace {

std::vector<std::string> &dumped()
{
    static std::vector<std::string> log;
    return log;
}

// Turns a report into text such as "color=3". An empty report is written as -1, so it differs from
// a reported 0.
void owner_dumpout(owner *, symbol *name, long count, atom *atoms)
{
    dumped().push_back(std::string(name->name) + "=" +
                       std::to_string(count ? atom_getlong(atoms) : -1));
}

}  // namespace

TEST(Attrtable, GetMessagesReportThroughDumpout)
{
    // Built by hand and not with owner_class, which registers first and adds attributes
    // afterwards. Here the attributes, the "dumpout" message and the wrapping are all in place
    // before registration.
    kivclass *c = class_new(unique_name("c").c_str(), nullptr, nullptr, sizeof(owner), nullptr, 0);
    c->obex_offset = offsetof(owner, extension);
    class_addattr(c, (object *)make_attr("color", offsetof(owner, color)));
    // The 0x100 flag makes attr_usercanget answer 0, which is why no "gethidden" message is
    // expected below.
    class_addattr(c, (object *)make_attr("hidden", offsetof(owner, size), 0x100));
    class_addmethod(c, as_method(owner_dumpout), "dumpout", ATOM_CANT, 0);
    EXPECT_EQ(class_dumpout_wrap(c), 0);
    class_register(gensym("nobox"), c);
    owner *x = (owner *)object_alloc(c);
    x->color = 3;

    // The message reads 3 through attr_read and passes it to owner_dumpout under the attribute's
    // name, without the "get" prefix.
    EXPECT_EQ(object_method_typed(x, gensym("getcolor"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(dumped(), Strings{"color=3"});
    // No "get" message for what the user may not read.
    EXPECT_NE(class_getmethod_object(c, gensym("getcolor")), nullptr);
    EXPECT_EQ(class_getmethod_object(c, gensym("gethidden")), nullptr);

    dumped().clear();
    // Takes the whole selector including "get", unlike object_attr_getvalueof, which takes the
    // attribute's name. An unknown attribute gives -1.
    EXPECT_EQ(object_attr_getdump(x, gensym("getcolor"), 0, nullptr), 0);
    EXPECT_EQ(dumped(), Strings{"color=3"});
    EXPECT_EQ(object_attr_getdump(x, gensym("getnothing"), 0, nullptr), -1);

    kivclass *bare =
        class_new(unique_name("bare").c_str(), nullptr, nullptr, sizeof(owner), nullptr, 0);
    // Without a "dumpout" message there is nothing to report through, so the wrapping fails.
    EXPECT_EQ(class_dumpout_wrap(bare), -1);
    class_register(gensym("nobox"), bare);
    object_free(x);
}

// A client may say it ignores the change notices of an object's hot
// attribute (a parameter those of its owner's "valueof", set on every move):
// they are then not delivered to it while it is the only client, and every
// other notice, and every notice while another client listens, still is.
TEST(Attrtable, TheHotAttributesNoticesSkipOnlyTheSoleClientThatIgnoresThem)
{
    attr_init();
    kivclass *c = owner_class("quiet");
    owner *x = (owner *)object_alloc(c);
    object *client = observe((object *)x, unique_name("attrtable_test_quiet").c_str());
    t_attr *level = attribute_new("level", gensym("long"), 0, nullptr, nullptr);
    ASSERT_TRUE(level);
    ASSERT_EQ(object_addattr(x, (object *)level), 0);
    // The promise belongs to a hot attribute, so it is refused until "sethot" has been done; the
    // same request succeeds two lines later.
    EXPECT_NE(attrtable_hotprobe(x, "quiet", client), 0) << "no hot attribute yet";
    ASSERT_EQ(attrtable_hotprobe(x, "sethot", (object *)level), 0);
    ASSERT_EQ(attrtable_hotprobe(x, "quiet", client), 0);

    atom one;
    atom_setlong(&one, 1);
    // Counts change notices about one attribute, so "attr_added" and other messages that carry the
    // same data do not distort the result.
    auto heard_of = [&](object *attr) {
        return std::count_if(heard().begin(), heard().end(), [&](const Heard &h) {
            return h.message == "attr_modified" && h.data == attr;
        });
    };
    // Removes the "attr_added" notice that came with adding "level". Of the four actions that
    // follow, the write and the touch of "level" are skipped. The write of "color" and the "other"
    // message arrive, although the latter carries level as its data, which gives two entries.
    heard().clear();
    EXPECT_EQ(object_attr_setvalueof(x, gensym("level"), 1, &one), 0);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("color"), 1, &one), 0);
    object_attr_touch(x, gensym("level"));
    object_notify(x, gensym("other"), level);
    EXPECT_EQ(heard_of((object *)level), 0) << "the ignored notices are skipped";
    EXPECT_EQ(heard_of(object_attr_get(x, gensym("color"))), 1);
    EXPECT_EQ(heard().size(), 2u) << "other attributes and messages still arrive";

    // A second client hears every notice, and so does the first meanwhile.
    object *second = object_alloc(client_class());
    ASSERT_EQ(object_attach_byptr(second, x), 0);
    heard().clear();
    EXPECT_EQ(object_attr_setvalueof(x, gensym("level"), 1, &one), 0);
    // One write is told to two clients, hence two entries.
    EXPECT_EQ(heard_of((object *)level), 2);
    object_detach_byptr(second, x);

    // Another client's release does not clear the promise; its own does, and
    // so does the attribute ceasing to be hot.
    heard().clear();
    // After the detach the first client is alone again and its promise still holds, so the count
    // is 0 until that client itself drops it.
    attrtable_hotprobe(x, "dropquiet", second);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("level"), 1, &one), 0);
    EXPECT_EQ(heard_of((object *)level), 0);
    attrtable_hotprobe(x, "dropquiet", client);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("level"), 1, &one), 0);
    EXPECT_EQ(heard_of((object *)level), 1);
    // The promise is given again, then the attribute stops being hot and becomes hot once more.
    // The same attribute is used, so the notice that arrives shows that the promise ended with
    // "drophot".
    ASSERT_EQ(attrtable_hotprobe(x, "quiet", client), 0);
    attrtable_hotprobe(x, "drophot", nullptr);
    ASSERT_EQ(attrtable_hotprobe(x, "sethot", (object *)level), 0);
    heard().clear();
    EXPECT_EQ(object_attr_setvalueof(x, gensym("level"), 1, &one), 0);
    EXPECT_EQ(heard_of((object *)level), 1) << "a new hot attribute carries no old promise";

    object_free(second);
    object_free(client);
    object_free(x);
}
