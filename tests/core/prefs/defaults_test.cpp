// Object defaults: a change reaches the boxes still at the old default and
// no others, a change to the same value still notifies, the saved file holds
// only what differs, a patcher's own defaults win inside it, definitions
// from text, and the named defaults along the parent chain with a capacity.

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defaults.h"
#include "kiv/dictionary.h"
#include "kiv/jdialog.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The object header has to come first: the tests cast Box * to object * and back, which works only
// while both start at the same address. The "size" attribute reads and writes the size member
// directly.
struct Box {
    object ob;
    int64_t size;
};

// The function-local static builds and registers the class on the first call and returns the same
// one afterwards, so each test can run alone or in any order. The class name and attribute name
// joined by an underscore give the default's name, "defbox_size".
kivclass *box_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("defbox", nullptr, nullptr, sizeof(Box), nullptr, 0);
        // The offset ties the attribute to the struct member, so a default applied through the
        // attribute shows up in b->size.
        class_addattr(k, (object *)attr_offset_new("size", gensym("long"), 0, nullptr, nullptr,
                                                   offsetof(Box, size)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Assigns size directly after the allocation, so no attribute setter runs for the starting value.
// The caller frees the box with object_free.
Box *new_box(int64_t size)
{
    Box *b = (Box *)object_alloc(box_class());
    b->size = size;
    return b;
}

// A patcher stand-in: a client of the defaults that runs the change over its boxes.
struct Patcher {
    object ob;
};
// Plain pointers that own nothing. The client made by patcher_client stays attached after a test
// ends, so a test must clear this list before it frees its boxes, or the next change would walk
// freed memory.
std::vector<Box *> g_boxes;
int g_notified = 0;

// For "defaultvaluechanged", data is the change record. It goes on to defaults_setdefaultvalue for
// each listed box, and that call decides box by box whether the value follows. Other messages are
// ignored.
void *patcher_notify(object *, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("defaultvaluechanged")) {
        // Counted once per notification, whatever the number of boxes, so it still counts when the
        // list is empty.
        g_notified++;
        for (Box *b : g_boxes)
            defaults_setdefaultvalue((object *)b, (t_defaults_change *)data);
    }
    return nullptr;
}

// Made once and not freed, so repeated calls attach a single client and one change raises
// g_notified by exactly 1.
object *patcher_client()
{
    static object *p = [] {
        kivclass *k = class_new("defpatcher", nullptr, nullptr, sizeof(Patcher), nullptr, 0);
        class_addmethod(k, kivtest::as_method(patcher_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        object *x = object_alloc(k);
        // This attachment routes the notifications of the shared defaults object to
        // patcher_notify. Without it a change would leave g_notified and the boxes untouched.
        object_attach_byptr_register(x, defaults_getinstance(), gensym("nobox"));
        return x;
    }();
    return p;
}

// Sets the value through the attribute of the shared defaults object, which is the path that
// notifies clients. The name is the joined form, such as "defbox_size".
void set_default(const char *name, int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    object_attr_setvalueof(defaults_getinstance(), gensym(name), 1, &a);
}

}  // namespace

TEST(Defaults, BoxesAtTheOldDefaultFollowAChangeAndOthersKeepTheirValue)
{
    ASSERT_NE(defaults_define_parse(nullptr, gensym("defbox"), gensym("size"), gensym("Size"),
                                    nullptr, nullptr, "10"),
              nullptr);
    patcher_client();
    // One box sits at the defined 10 and the other at 25, so a single change shows both outcomes.
    Box *at_default = new_box(10), *changed = new_box(25);
    g_boxes = {at_default, changed};
    EXPECT_EQ(defaults_comparevalue((object *)at_default, gensym("size")), 1);
    EXPECT_EQ(defaults_comparevalue((object *)changed, gensym("size")), 0);

    // The default goes from 10 to 14. The box holding 10 equals the old default and becomes 14;
    // the box holding 25 does not and stays.
    set_default("defbox_size", 14);
    EXPECT_EQ(at_default->size, 14);
    EXPECT_EQ(changed->size, 25);

    // The same value again still tells the patchers and counts as a change.
    g_notified = 0;
    set_default("defbox_size", 14);
    EXPECT_EQ(g_notified, 1);
    EXPECT_EQ(defaults_isdirty(), 1);

    // Only what differs from the defined value is saved.
    defaults_define_parse(nullptr, gensym("defbox"), gensym("unchanged"), nullptr, nullptr, nullptr,
                          "1 2 3");
    // With CHANGEDONLY, defbox_size is written because 14 differs from its defined 10, while
    // defbox_unchanged still equals its definition and is left out.
    preferences_savefile(defaults_getinstance(), gensym("defaults"), "defaults.kivdefaults", 0,
                         PREFERENCES_SAVE_ALL | PREFERENCES_SAVE_CHANGEDONLY);
    // XDG_CONFIG_HOME must be set, since a path cannot be built from the null pointer getenv would
    // return.
    std::ifstream in(std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" /
                     "defaults.kivdefaults");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"defbox_size\" : 14"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("defbox_unchanged"), std::string::npos) << text.str();
    g_boxes.clear();
    object_free(at_default);
    object_free(changed);
}

TEST(Defaults, APatchersOwnDefaultsWinInsideIt)
{
    // The shared defaults say 10 and the local ones say 99, so the value read tells which object
    // answered.
    defaults_define_parse(nullptr, gensym("defbox"), gensym("size"), nullptr, nullptr, nullptr,
                          "10");
    object *local = defaults_new();
    defaults_define_parse(local, gensym("defbox"), gensym("size"), nullptr, nullptr, nullptr, "99");
    // A plain defbox serves as the patcher; what the look-up needs from it is the object stored
    // under "defaults".
    object *patcher = object_alloc(box_class());
    object_obex_store(patcher, gensym("defaults"), local);
    Box *inside = new_box(0), *outside = new_box(0);
    // The "#P" entry leads from a box to its patcher. It is the one difference between inside and
    // outside.
    object_obex_store((object *)inside, gensym("#P"), patcher);
    long n = 0, freeflag = 0;
    atom *av = nullptr;
    // A zero count and a null pointer leave the memory to the callee, and freeflag then tells
    // whether the caller has to free it.
    ASSERT_EQ(defaults_attr_getvalueof((object *)inside, gensym("size"), &n, &av, &freeflag), 0);
    EXPECT_EQ(atom_getlong(av), 99);
    if (freeflag)
        sysmem_freeptr(av);
    ASSERT_EQ(defaults_attr_getvalueof((object *)outside, gensym("size"), &n, &av, &freeflag), 0);
    EXPECT_EQ(atom_getlong(av), 10);
    if (freeflag)
        sysmem_freeptr(av);
    // An undefined name must come back as an error, not as a zero value.
    EXPECT_NE(defaults_attr_getvalueof((object *)outside, gensym("nosuch"), &n, &av, &freeflag), 0);
    object_free(inside);
    object_free(outside);
}

TEST(Defaults, DefinitionTextsDefineOnlyWholeEntries)
{
    const char *text = R"({"definitions":[
        {"class":"defbox","attr":"color","label":"Colour","default":[0.5,0.5,0.5,1.0]},
        {"class":"defbox","attr":"style","default":"bold","enumvals":["plain","bold"]},
        {"attr":"orphan"}, 7,
        {"class":"defbox","attr":"nodefault"}]})";
    // Three of the five entries count: color, style and nodefault each have a class and an attr.
    // The orphan has no class, and 7 is not an object.
    EXPECT_EQ(defaults_definefromtext(nullptr, text), 3);
    // 0.5 and 1.0 are exact in binary, so rounding cannot disturb the comparison.
    const double grey[4] = {0.5, 0.5, 0.5, 1.0};
    Box *b = new_box(0);
    EXPECT_EQ(defaults_comparecolor((object *)b, gensym("color"), grey), 1);
    long n = 0, freeflag = 0;
    atom *av = nullptr;
    // An entry without a "default" is still defined, and it reads as 0 with a success status.
    ASSERT_EQ(defaults_attr_getvalueof((object *)b, gensym("nodefault"), &n, &av, &freeflag), 0);
    EXPECT_EQ(atom_getlong(av), 0);
    if (freeflag)
        sysmem_freeptr(av);
    object_free(b);
    // Text that is unusable as a whole gives -1: nothing at all, a cut-off object, an array at the
    // top, or "definitions" that is not an array.
    for (const char *bad : {"", "{", "[1,2]", "{\"definitions\":5}"})
        EXPECT_EQ(defaults_definefromtext(nullptr, bad), -1) << bad;
}

TEST(Defaults, NamedDefaultsFollowTheParentChainAndRespectTheCapacity)
{
    kivclass *k = class_new("defchain", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), k);
    // sub will have top as its parent, while other has none and so can reach only a default set
    // for every patcher.
    object *top = object_alloc(k), *sub = object_alloc(k), *other = object_alloc(k);
    object_addattr(sub,
                   (object *)attribute_new("parentpatcher", gensym("object"), 0, nullptr, nullptr));
    object_attr_setobj(sub, gensym("parentpatcher"), top);
    atom five[5], one;
    for (int i = 0; i < 5; i++)
        atom_setlong(five + i, i + 1);
    atom_setlong(&one, 42);
    ASSERT_EQ(patcher_setdefault(top, gensym("grid"), 5, five), 0);
    // The object value -1 stands for no particular patcher; other finds this 42 although nothing
    // was set on it.
    ASSERT_EQ(patcher_setdefault((object *)-1, gensym("grid"), 1, &one), 0);

    atom out[3];
    long count = 0;
    // The last argument is the capacity of out. top holds 1 to 5, so sub receives 1, 2, 3 and a
    // count of 3. It gets top's list rather than the general 42 because the parent chain comes
    // first.
    ASSERT_EQ(patcher_getdefault(sub, gensym("grid"), &count, out, 3), 0);
    EXPECT_EQ(count, 3);  // cut to the caller's room
    EXPECT_EQ(atom_getlong(out + 2), 3);
    ASSERT_EQ(patcher_getdefault(other, gensym("grid"), &count, out, 3), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(out), 42);
    EXPECT_NE(patcher_getdefault(other, gensym("nothing"), &count, out, 3), 0);
    EXPECT_EQ(patcher_removedefault(top, gensym("grid")), 0);
    // The second removal fails, so the status tells whether there was anything to remove.
    EXPECT_NE(patcher_removedefault(top, gensym("grid")), 0);
    object_free(sub);
    object_free(top);
    object_free(other);
}

TEST(Defaults, SkinsOverridesAndResetsWorkOnAnyDefaultsObject)
{
    defaults_define_parse(nullptr, gensym("defbox"), gensym("size"), gensym("Size"), nullptr,
                          nullptr, "10");
    object *defs = defaults_getinstance();
    // 33 differs from the defined 10, so later checks can tell the current value from the
    // definition.
    set_default("defbox_size", 33);

    // A patcher's own defaults take a copy of the singleton's default, and
    // the overridden prototype of the class carries their value.
    object *local = defaults_new();
    atom name;
    atom_setsym(&name, gensym("defbox_size"));
    object_method_typed(local, gensym("initnameddefault"), 1, &name, nullptr);
    ASSERT_NE(object_attr_get(local, gensym("defbox_size")), nullptr);
    EXPECT_EQ(object_attr_getlong(local, gensym("defbox_size")), 33);
    atom v;
    atom_setlong(&v, 7);
    // 7 goes into the local object only. The singleton keeps 33, which shows that the two values
    // are separate.
    object_attr_setvalueof(local, gensym("defbox_size"), 1, &v);
    EXPECT_EQ(object_attr_getlong(defs, gensym("defbox_size")), 33);
    // The prototype uses the bare attribute name "size", without the class prefix, and the caller
    // frees it.
    t_dictionary *proto =
        (t_dictionary *)object_method(local, gensym("createoverridenprototype"), box_class());
    ASSERT_NE(proto, nullptr);
    int64_t size = 0;
    EXPECT_EQ(dictionary_getlong(proto, gensym("size"), &size), 0);
    EXPECT_EQ(size, 7);
    object_free(proto);

    // A skin saved from the singleton holds every default; loading it into
    // another defaults object gives that object the saved values.
    kivtest::TempTree tree;
    // saveskin writes into skins/default-settings, so the folder has to exist and be on the search
    // path before the first save.
    tree.dir("skins/default-settings");
    path_addpath(tree.id("skins"), 1, 0);
    // Supplies the dialog's answer in advance, so saveskin gets its name without a user. Seen from
    // default-settings, "../outside" would land in skins, which is where the check below looks.
    jdialog_answerprobe(0, "../outside", 0, 0);
    kivtest::ConsoleCapture console;
    object_method_typed(defs, gensym("saveskin"), 0, nullptr, nullptr);
    EXPECT_TRUE(console.contains("../outside: not a plain settings name"));
    EXPECT_FALSE(std::filesystem::exists(tree.root / "skins" / "outside.kivdefaults"));
    jdialog_answerprobe(0, "Dark", 0, 0);
    object_method_typed(defs, gensym("saveskin"), 0, nullptr, nullptr);
    ASSERT_TRUE(std::filesystem::exists(tree.root / "skins/default-settings/Dark.kivdefaults"));
    atom skin;
    atom_setsym(&skin, gensym("Dark"));
    // local held 7 until now; reading 33 again shows that the value came from the saved skin.
    object_method_typed(local, gensym("loadskin"), 1, &skin, nullptr);
    EXPECT_EQ(object_attr_getlong(local, gensym("defbox_size")), 33);

    // Back to the defined values.
    object_method_typed(defs, gensym("defaultdefaults"), 0, nullptr, nullptr);
    EXPECT_EQ(object_attr_getlong(defs, gensym("defbox_size")), 10);
    object_free(local);

    atom cls;
    atom_setsym(&cls, gensym("nosuchclass"));
    object_method_typed(defs, gensym("dumpclass"), 1, &cls, nullptr);
    EXPECT_TRUE(console.contains("defaults dump: unknown class nosuchclass"));
}

TEST(Defaults, RegistrationDefinesFromTheClassAndFollowsANewSize)
{
    kivclass *k = class_new("defreg", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addattr(k, (object *)attribute_new("color", gensym("atom"), 0, nullptr, nullptr));
    // This text parses to four atoms, the count expected after registration.
    class_attr_addattr_parse(k, gensym("color"), "defaultname", gensym("atom"), 0, "0. 0. 0. 1.");
    class_attr_addattr_parse(k, gensym("color"), "label", gensym("symbol"), 0, "Color");
    class_addattr(k, (object *)attribute_new("hidden", gensym("long"), 0, nullptr, nullptr));
    class_attr_addattr_parse(k, gensym("hidden"), "defaultname", gensym("atom"), 0, "3");
    // This flag overrides the "defaultname" next to it: registration creates no default for hidden
    // even though a value of 3 is given.
    class_attr_addattr_parse(k, gensym("hidden"), "nodefaultname", gensym("long"), 0, "1");
    class_register(gensym("nobox"), k);
    object *defs = defaults_getinstance();

    // An older definition of one atom gives way to the class's four; a
    // default without a label of its own takes the class's, with the class.
    defaults_define_parse(nullptr, gensym("defreg"), gensym("color"), nullptr, nullptr, nullptr,
                          "5");
    defaults_register(k, gensym("color"));
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(defs, gensym("defreg_color"), &n, &av), 0);
    EXPECT_EQ(n, 4);
    if (av)
        sysmem_freeptr(av);
    // The earlier block has been freed, so both are reset; otherwise the getter could take the
    // stale pointer for a buffer to fill.
    n = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(defs, gensym("defreg_color"), gensym("label"), &n, &av),
              0);
    EXPECT_STREQ(atom_getsym(av)->name, "Color (defreg)");
    sysmem_freeptr(av);

    defaults_register(k, gensym("hidden"));
    EXPECT_EQ(object_attr_get(defs, gensym("defreg_hidden")), nullptr);
}
