// The patcher's window, name, file, help and error-bar messages, its window
// and grid attributes, toolbar lists, monikers, name paths and device walks,
// and the views it fans out to.

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view_support.h"
#include "support/console_capture.h"

#include "kiv/atomtext.h"
#include "kiv/defer.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_views.h"
#include "kiv/obex.h"
#include "kiv/startup.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Services the scheduler queue by hand, because work such as a queued dispose waits until
// sched_dequeue is called. The number of passes is fixed at 100 and nothing checks whether the
// queue is empty, so a longer chain of queued work would need more passes.
void drain()
{
    for (int i = 0; i < 100; ++i)
        sched_dequeue();
}

// Gives each test a fresh patcher built from no dictionary, and a list of the views linked to it.
// TearDown frees the patcher first and the views second, so the patcher goes away while its linked
// views still exist.
class PatcherMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        // The log is shared by the tests of the process, and several tests compare its whole
        // contents, so entries left by an earlier test would break them.
        view_log().clear();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest still runs TearDown when the assertion in SetUp fails, and then there is no
        // patcher to free.
        if (patcher)
            object_free(patcher);
        for (object *v : views)
            object_free(v);
    }
    // Makes a view and links it, keeping it in views so that TearDown can free it. The tag is the
    // number that starts the view's log lines, while the view's index comes from the order of
    // linking. The tests pass 0, 1, 2 in that order so that both agree.
    object *add_view(long tag)
    {
        object *v = make_view(tag);
        views.push_back(v);
        jpatcher_linkview(patcher, v);
        return v;
    }
    // Reads an attribute as a list of doubles. The count starts at 0 and the pointer at null, so
    // the getter supplies the array; its values are copied out before it is freed here.
    std::vector<double> doubles(const char *attr)
    {
        long n = 0;
        atom *v = nullptr;
        object_attr_getvalueof(patcher, gensym(attr), &n, &v);
        std::vector<double> out;
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(v + i));
        sysmem_freeptr(v);
        return out;
    }
    // Sends the values as float atoms and returns the setter's result, which is 0 on success. An
    // empty list is passed on as a count of 0, which a setter may accept: the colour test uses it
    // to get the default colour.
    long set(const char *attr, std::vector<double> values)
    {
        std::vector<atom> a(values.size());
        for (size_t i = 0; i < values.size(); i++)
            atom_setfloat(&a[i], values[i]);
        return object_attr_setvalueof(patcher, gensym(attr), (long)a.size(), a.data());
    }
    object *patcher = nullptr;
    std::vector<object *> views;
};

// ---- Views ----

TEST_F(PatcherMessages, ViewMessageGoesToTheIndexedViewOrToEvery)
{
    add_view(0);
    add_view(1);
    add_view(2);
    // The leading number picks the view and is not forwarded: view 1 hears "ping 7". The 1 in the
    // logged line is that view's tag.
    object_method_parse(patcher, gensym("view"), "1 ping 7", nullptr);
    EXPECT_EQ(view_log(), (std::vector<std::string>{"1 ping 7"}));
    view_log().clear();
    // With no leading number the message goes to the views in the order they were linked.
    object_method_parse(patcher, gensym("view"), "ping", nullptr);
    EXPECT_EQ(view_log(), (std::vector<std::string>{"0 ping", "1 ping", "2 ping"}));
    view_log().clear();
    // An index past the last view reaches nobody; it does not fall back to sending to the three
    // views.
    object_method_parse(patcher, gensym("view"), "5 ping", nullptr);
    EXPECT_TRUE(view_log().empty());
}

TEST_F(PatcherMessages, ZoomAndPresentationStayWithAViewlessPatcherElseGoToTheViews)
{
    // No view is linked yet, so the two getters below can answer only from what the patcher itself
    // has kept.
    jpatcher_setzoomfactor(patcher, 2.0);
    jpatcher_setpresentation(patcher, 1);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(patcher, gensym("zoomfactor")), 2.0);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("presentation")), 1);

    object *v = add_view(0);
    // Set on the first view alone, so that the two counts below differ: two views, of which one
    // owns a window.
    object_attr_setlong(v, gensym("viewownswindow"), 1);
    add_view(1);
    jpatcher_setzoomfactor(patcher, 3.0);
    jpatcher_setpresentation(patcher, 0);
    // While views show it, the patcher answers what its first view shows.
    EXPECT_DOUBLE_EQ(object_attr_getfloat(patcher, gensym("zoomfactor")), 3.0);
    // Reads the view's own field, which shows that the value was passed on to it and not just
    // remembered by the patcher.
    EXPECT_DOUBLE_EQ(((View *)v)->zoomfactor, 3.0);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("presentation")), 0);
    EXPECT_EQ(jpatcher_getnumviews(patcher), 2);
    EXPECT_EQ(jpatcher_getnumwindowviews(patcher), 1);
    EXPECT_EQ(jpatcher_getnthview(patcher, 1), views[1]);
    EXPECT_EQ(jpatcher_getnthview(patcher, 2), nullptr);
    EXPECT_EQ(object_attr_getobj(patcher, gensym("firstview")), v);
}

TEST_F(PatcherMessages, NamesAndTitlesTellTheViews)
{
    add_view(0);
    // Setting the name and setting the title each send one "title" notification, so the log holds
    // two equal lines.
    object_method_parse(patcher, gensym("setname"), "synth.kivpat", nullptr);
    object_method_parse(patcher, gensym("settitle"), "Synth", nullptr);
    EXPECT_EQ(view_log(), (std::vector<std::string>{"0 patchernotify title <obj>",
                                                    "0 patchernotify title <obj>"}));
    // Set to 1 when the window title comes from settitle, and to 0 when it comes from the
    // patcher's name.
    long fromtitle = 0;
    EXPECT_STREQ(jpatcher_get_windowtitle(patcher, &fromtitle)->name, "Synth");
    EXPECT_EQ(fromtitle, 1);
    // Clearing the title brings the name back as the window title, extension included.
    object_method_parse(patcher, gensym("settitle"), "\"\"", nullptr);
    EXPECT_STREQ(jpatcher_get_windowtitle(patcher, &fromtitle)->name, "synth.kivpat");
    EXPECT_EQ(fromtitle, 0);
    // "filename" falls back to the title while no file is stored.
    object_method_parse(patcher, gensym("settitle"), "Lead", nullptr);
    EXPECT_STREQ(object_attr_getsym(patcher, gensym("filename"))->name, "Lead");
}

// ---- Files and help ----

TEST_F(PatcherMessages, ExtensionFitsOnlyWhenTheBufferHoldsIt)
{
    // The extension ".kivpat" has 7 characters and needs 8 bytes with its terminator. A size of 7
    // therefore gives an empty text instead of a cut one, and the earlier "junk" shows that the
    // buffer really is written.
    char text[16] = "junk";
    object_method(patcher, gensym("extension"), text, (void *)7);
    EXPECT_STREQ(text, "");
    object_method(patcher, gensym("extension"), text, (void *)8);
    EXPECT_STREQ(text, ".kivpat");
}

TEST_F(PatcherMessages, HelpNames)
{
    // jpatcher_helpname is passed no size, so the caller has to provide a buffer large enough for
    // the name.
    char help[2048];
    object_method_parse(patcher, gensym("setname"), "synth.kivpat", nullptr);
    jpatcher_helpname(patcher, help);
    EXPECT_STREQ(help, "synth");

    // A patcher inside a box takes its help name from the class of the object that holds it, not
    // from a file name.
    object *holder = make_box(patcher, R"({"kivclass":"kivtest.holder","id":"obj-1"})");
    ASSERT_NE(holder, nullptr);
    object *held = sub_of(holder);
    ASSERT_NE(held, nullptr);
    jpatcher_helpname(held, help);
    EXPECT_STREQ(help, "kivtest.holder");

    ConsoleCapture console;
    // For a box typed as "p inner" the help name is "patcher": neither the box class "newobj" nor
    // the sub-patcher's own name "inner".
    object *pbox = make_box(patcher, R"({"kivclass":"newobj","id":"obj-2","text":"p inner"})");
    ASSERT_NE(pbox, nullptr);
    object *inner = sub_of(pbox);
    ASSERT_NE(inner, nullptr);
    jpatcher_helpname(inner, help);
    EXPECT_STREQ(help, "patcher");
}

TEST_F(PatcherMessages, ProtectionAndSaveAs)
{
    // The top patcher has no file either, yet it is not protected until noedit is set; having no
    // file counts against sub-patchers.
    EXPECT_EQ(jpatcher_isprotected(patcher), 0);
    object *holder = make_box(patcher, R"({"kivclass":"kivtest.holder","id":"obj-1"})");
    // A sub-patcher with no file of its own and none above is protected.
    EXPECT_EQ(jpatcher_isprotected(sub_of(holder)), 1);
    EXPECT_STREQ(object_attr_getsym(sub_of(holder), gensym("savefilepath"))->name, "");
    object_attr_setlong(patcher, gensym("noedit"), 1);
    EXPECT_EQ(jpatcher_isprotected(patcher), 1);
    // Protection by noedit stops editing but leaves "save as" enabled.
    EXPECT_EQ(jpatcher_saveas_disabled(patcher), 0);
}

TEST_F(PatcherMessages, FrontcollHoldsTheCollectiveAndStopsEditing)
{
    t_dictionary *coll = dictionary_new();
    object_method(patcher, gensym("frontcoll"), coll, (void *)0);
    EXPECT_EQ(jpatcher_getcoll(patcher), (object *)coll);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("noedit")), 1);
    object_free(coll);  // the patcher's reference keeps it
    // Asking for the class name reads the object itself, so this goes further than comparing the
    // pointer: the dictionary must still be alive after the test has released its own reference.
    EXPECT_EQ(object_classname(jpatcher_getcoll(patcher)), gensym("dictionary"));
    jpatcher_freecoll(patcher);
    EXPECT_EQ(jpatcher_getcoll(patcher), nullptr);
}

TEST_F(PatcherMessages, DisposeIsQueuedAndFreesTheOwnerBox)
{
    object *holder = make_box(patcher, R"({"kivclass":"kivtest.holder","id":"obj-1"})");
    object_method(sub_of(holder), gensym("dispose"));
    // The box is still counted right after the message, because dispose has only been queued.
    // Draining the queue frees the sub-patcher's owner box as well, and the count drops to 0.
    EXPECT_EQ(jpatcher_get_count(patcher), 1);
    drain();
    EXPECT_EQ(jpatcher_get_count(patcher), 0);
}

// ---- Error bar ----

long g_dismissed = -1;
// The smallest object that can receive "errordismissed". It has nothing beyond the object header,
// which must come first for the library to treat it as an object.
struct Owner {
    object ob;
};
// Leaves the parameter in a global, since Owner has no field for it. The test sets the global to
// -1 beforehand, so -1 means that no owner was told.
void owner_dismissed(Owner *, long param) { g_dismissed = param; }
object *make_owner()
{
    // The static initialiser runs once per process, so the class is made and registered once
    // however often an owner is needed.
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.errowner", nullptr, nullptr, sizeof(Owner), nullptr, 0, 0);
        // ATOM_CANT leaves the arguments unchecked, so owner_dismissed receives its parameter as a
        // plain long and not as an atom.
        class_addmethod(k, as_method(owner_dismissed), "errordismissed", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

TEST_F(PatcherMessages, ObtrusiveErrorsAreKeptOnceAndClearedWithTheirOwnerTold)
{
    object *node = make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-1"})");
    ASSERT_NE(node, nullptr);
    {
        // No window shows the patcher: the console has the line, no bar does.
        ConsoleCapture console;
        // This call formats its text and the next takes it ready made; both end as the same
        // console line. The two equal lines also show that the console does not merge repeats.
        object_error_obtrusive(node, "bad %d", 1);
        jpatcher_error_obtrusive(patcher, node, "bad 1", nullptr, nullptr, nullptr);
        EXPECT_EQ(console.texts(CONSOLE_ERROR), (std::vector<std::string>{"bad 1", "bad 1"}));
    }
    EXPECT_EQ(jpatcher_obtrusiveerror_count(patcher), 0);
    // Records are added directly from here on, which does not depend on a window showing the
    // patcher.
    t_dictionary *first = dictionary_new();
    dictionary_appendobject_flags(first, gensym("object"), node, 1);
    dictionary_appendstring(first, gensym("message"), "bad 1");
    jpatcher_add_obtrusiveerror(patcher, first);
    ASSERT_EQ(jpatcher_obtrusiveerror_count(patcher), 1);
    object *about = nullptr, *owner = nullptr;
    const char *message = nullptr;
    char link[64] = "x";
    // The result is -1 although the record exists, so it must not be read as "not found"; the
    // filled outputs show that it was. Outputs that aren't wanted may be null, and link starts as
    // "x" to show that a record without a link clears it.
    EXPECT_EQ(jpatcher_get_obtrusiveerror(patcher, 0, &about, &message, &owner, nullptr, link,
                                          nullptr, nullptr, sizeof link),
              -1);
    EXPECT_EQ(about, node);
    EXPECT_EQ(owner, nullptr);
    EXPECT_STREQ(message, "bad 1");
    EXPECT_STREQ(link, "");

    object *o = make_owner();
    t_dictionary *r = dictionary_new();
    // The test frees the owner itself at the end, after the record has been cleared, so the record
    // must refer to the owner without owning it.
    dictionary_appendobject_flags(r, gensym("owner"), o, 1);
    dictionary_appendlong(r, gensym("param"), 42);
    dictionary_appendstring(r, gensym("message"), "second");
    jpatcher_add_obtrusiveerror(patcher, r);
    // Index 0 is the first record added, which has no owner, so the global must still be -1 after
    // it is removed. Clearing the rest then reaches the second record, whose param of 42 is handed
    // to its owner.
    g_dismissed = -1;
    EXPECT_EQ(jpatcher_clear_obtrusiveerror(patcher, 0), 0);  // no owner: only removed
    EXPECT_EQ(g_dismissed, -1);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(patcher), 1);
    jpatcher_clearall_obtrusiveerrors(patcher);
    EXPECT_EQ(g_dismissed, 42);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(patcher), 0);
    // With no records left, index 0 is out of range and the result is -1.
    EXPECT_EQ(jpatcher_clear_obtrusiveerror(patcher, 0), -1);
    object_free(o);
}

TEST_F(PatcherMessages, ErrorBarLinksOpenOnlyWebPagesAndKnownReceiverMessages)
{
    // The two expectations are separate. "kiv:formats" returns 0 because it opens no web page, yet
    // it isn't refused; "kiv:crash" has the same prefix and is refused, so the prefix alone
    // doesn't decide.
    struct Case {
        const char *link;
        long opens;
        bool refused;
    } cases[] = {
        {"https://example.org/help", 1, false},
        {"http://example.org", 1, false},
        {"kiv:formats", 0, false},
        {"kiv:crash", 0, true},
        {"kiv:stopkivserver", 0, true},
        {"file:///etc/passwd", 0, true},
        {"javascript:alert(1)", 0, true},
        {"/bin/sh", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        // A fresh capture for each case keeps one link's refusal from being counted for the next.
        ConsoleCapture console;
        EXPECT_EQ(jpatcher_obtrusiveerror_linkclicked(patcher, 0, c.link), c.opens);
        bool refused = false;
        for (const std::string &t : console.texts(CONSOLE_ERROR))
            refused |= t.find("refused") != std::string::npos;
        EXPECT_EQ(refused, c.refused);
    }
}

// ---- Attributes ----

TEST_F(PatcherMessages, GridColourAndRectangleSetters)
{
    set("gridsize", {0.5, 20});
    // The 0.5 is not kept and that axis reads back as 15, while the 20 beside it is stored. In the
    // next case a single value fills both axes.
    EXPECT_EQ(doubles("gridsize"), (std::vector<double>{15, 20}));
    set("gridsize", {12});
    EXPECT_EQ(doubles("gridsize"), (std::vector<double>{12, 12}));
    set("locked_bgcolor", {1, 0});
    // Missing colour parts are filled in: blue becomes 0 and alpha becomes 1, so {1, 0} is opaque
    // red. No values at all give opaque black.
    EXPECT_EQ(doubles("locked_bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    set("locked_bgcolor", {});
    EXPECT_EQ(doubles("locked_bgcolor"), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_NE(set("openrect", {1, 2, 3}), 0);
    set("devicewidth", {300});
    EXPECT_EQ(set("openrect", {10, 20, 100, 50}), 0);
    // The device width wins over the width in the rectangle: 100 was asked for and 300 is stored,
    // while x, y and height are taken as given.
    EXPECT_EQ(doubles("openrect"), (std::vector<double>{10, 20, 300, 50}));
    // "dirty" and "locked" take a value and keep theirs.
    long locked = object_attr_getlong(patcher, gensym("locked"));
    // The setter reports success without changing the value, so a result of 0 from it doesn't mean
    // that the value was stored.
    EXPECT_EQ(set("locked", {double(!locked)}), 0);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("locked")), locked);
}

TEST_F(PatcherMessages, CountsAndFixedInspectorAnswers)
{
    make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-1"})");
    // The one background box splits the total of 2 into 1 in the foreground and 1 in the
    // background.
    make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-2","background":1})");
    EXPECT_EQ(object_attr_getlong(patcher, gensym("count")), 2);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("fgcount")), 1);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("bgcount")), 1);
    EXPECT_EQ(object_attr_getsym(patcher, gensym("kivclass")), gensym("jpatcher"));
    EXPECT_EQ(doubles("inspector_rect"), (std::vector<double>{100, 100, 560, 500}));
    EXPECT_EQ(object_attr_getsym(patcher, gensym("inspector_toolbarid")),
              gensym("patcherinspector"));
}

TEST_F(PatcherMessages, ToolbarItemsToggleAndTravelInTheDictionary)
{
    // Excluding an item and then including it cancels out, so "lock" ends up in neither list.
    // "grid" and "zoom" are each named once and stay.
    object_method_parse(patcher, gensym("excludetoolbaritem"), "lock", nullptr);
    object_method_parse(patcher, gensym("includetoolbaritem"), "lock", nullptr);
    object_method_parse(patcher, gensym("includetoolbaritem"), "grid", nullptr);
    object_method_parse(patcher, gensym("excludetoolbaritem"), "zoom", nullptr);
    t_dictionary *d = dictionary_new();
    jpatcher_toolbarstodictionary(patcher, d);
    EXPECT_EQ(compact(d), R"({"toolbaradditions":["grid"],"toolbarexclusions":["zoom"]})");

    // A second patcher reads the dictionary and writes it out again; equal text means that nothing
    // was lost or added on the way. The dictionary remains the test's to free.
    object *other = jpatcher_new_fromdictionary(nullptr);
    jpatcher_toolbarsfromdictionary(other, d);
    t_dictionary *again = dictionary_new();
    jpatcher_toolbarstodictionary(other, again);
    EXPECT_EQ(json_text(again), json_text(d));
    object_free(again);
    object_free(other);
    object_free(d);
}

// ---- Dictionary helpers ----

TEST(PatcherNamePaths, SplitAtRunsOfColons)
{
    // A leading run of colons yields "global" as the first part. One colon separates as well as
    // two do, and trailing colons add no empty part.
    struct Case {
        const char *text;
        std::vector<std::string> parts;
    } cases[] = {
        {"::synth::osc", {"global", "synth", "osc"}},
        {"a:b", {"a", "b"}},
        {"solo", {"solo"}},
        {"a::", {"a"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        symbol **parts = nullptr;
        long n = jpatcher_namepath_symarray_new(c.text, &parts);
        // The array is made even when there are no parts, so the caller can rely on its null
        // terminator and always has an array to free.
        ASSERT_NE(parts, nullptr);
        std::vector<std::string> got;
        for (long i = 0; i < n; i++)
            got.push_back(parts[i]->name);
        EXPECT_EQ(got, c.parts);
        EXPECT_EQ(parts[n], nullptr);
        sysmem_freeptr(parts);
    }
}

TEST(PatcherAppVersion, SplitsTheVersionNumber)
{
    t_dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendappversiontodictionary(d), 0);
    // Each part of the version is one hexadecimal digit of the low 16 bits. For example 0x0912
    // gives major 9, minor 1 and revision 2, so no part can exceed 15.
    long v = (unsigned short)get_kivversion();
    std::string want = "{\"appversion\":{\"major\":" + std::to_string((v >> 8) & 0xf) +
                       ",\"minor\":" + std::to_string((v >> 4) & 0xf) +
                       ",\"revision\":" + std::to_string(v & 0xf) +
                       ",\"architecture\":\"x64\",\"modernui\":1}}";
    EXPECT_EQ(compact(d), want);
    object_free(d);
}

TEST_F(PatcherMessages, MonikersNameBoxesObjectsAndCords)
{
    ConsoleCapture console;
    object *a = make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-1"})");
    object *b = make_box(patcher, R"({"kivclass":"newobj","id":"obj-2","text":"p inner"})");
    ASSERT_TRUE(a && b);
    object *inner = make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-3"})");
    ASSERT_EQ(jpatcher_connect(patcher, a, 0, inner, 1), 0);

    auto moniker = [](const char *json) { return dictionary_fromjson(json); };
    t_dictionary *m1 = moniker(R"({"type":"jbox","id":"obj-2"})");
    // Names the same box as m1, but "isfirstin" asks for the object inside it. A "newobj" box is
    // used because there the box and its object are different things, as checked below.
    t_dictionary *m2 = moniker(R"({"type":"jbox","id":"obj-2","isfirstin":1})");
    t_dictionary *m3 = moniker(
        R"({"type":"jpatchline","box1":"obj-1","outletnum":0,"box2":"obj-3","inletnum":1})");
    // Differs from m3 in the outlet number alone. Both box ids exist, but there is no cord from
    // outlet 1, so the answer must be null.
    t_dictionary *m4 = moniker(
        R"({"type":"jpatchline","box1":"obj-1","outletnum":1,"box2":"obj-3","inletnum":1})");
    t_dictionary *m5 = moniker(R"({"type":"other","id":"obj-2"})");
    EXPECT_EQ(jpatcher_objectformoniker(patcher, (object *)m1), b);
    EXPECT_EQ(jpatcher_objectformoniker(patcher, (object *)m2), jbox_get_object(b));
    EXPECT_NE(jbox_get_object(b), b);
    object *line = jpatcher_objectformoniker(patcher, (object *)m3);
    EXPECT_EQ(line, jpatcher_get_firstline(patcher));
    EXPECT_EQ(jpatcher_objectformoniker(patcher, (object *)m4), nullptr);
    EXPECT_EQ(jpatcher_objectformoniker(patcher, (object *)m5), nullptr);
    // An object that is no moniker comes back unchanged, so callers may pass either kind.
    EXPECT_EQ(jpatcher_objectformoniker(patcher, a), a);
    atom id;
    atom_setsym(&id, gensym("obj-3"));
    EXPECT_EQ(jpatcher_boxfromatom(patcher, &id), inner);

    // Only the cords named are written.
    ASSERT_EQ(jpatcher_connect(patcher, inner, 0, a, 0), 0);
    atom named;
    // Names the cord from obj-1 to obj-3, so the cord running back from obj-3 must be left out of
    // the dictionary.
    atom_setobj(&named, m3);
    t_dictionary *d = dictionary_new();
    jpatcher_appendlinestodictionary(patcher, d, 1, &named);
    std::string text = compact(d);
    EXPECT_NE(text.find("\"source\":[\"obj-1\",0]"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"source\":[\"obj-3\",0]"), std::string::npos) << text;
    for (t_dictionary *m : {m1, m2, m3, m4, m5, d})
        object_free(m);
}

TEST_F(PatcherMessages, NewObjectLogHoldsBoxesMadeWhileOpen)
{
    EXPECT_EQ(jpatcher_getnewobjectssize(patcher), 0);
    long n = 0;
    atom *boxes = nullptr;
    // While no log is open the call fails with -1, which tells this state apart from an open log
    // that has no boxes yet.
    EXPECT_EQ(jpatcher_getnewobjects(patcher, &n, &boxes), -1);
    jpatcher_beginlognewobjects(patcher);
    object *a = make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-1"})");
    object *b = make_box(patcher, R"({"kivclass":"kivtest.node","id":"obj-2"})");
    ASSERT_EQ(jpatcher_getnewobjects(patcher, &n, &boxes), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(boxes), a);
    EXPECT_EQ(atom_getobj(boxes + 1), b);
    sysmem_freeptr(boxes);
    // Deleting a box also takes it out of the log, so the log doesn't keep a pointer to a freed
    // box.
    jpatcher_deleteobj(patcher, a);
    EXPECT_EQ(jpatcher_getnewobjectssize(patcher), 1);
    jpatcher_endlognewobjects(patcher);
    EXPECT_EQ(jpatcher_getnewobjectssize(patcher), 0);
}

// Follows one array through growth, release and refusal. Growing from 3 to 5 keeps the 9 stored in
// the last old slot, a count of 0 frees the array and sets the pointer to null, and a negative
// count is refused with the count left at 0.
TEST(PatcherAtomRealloc, HoldsExactlyTheCount)
{
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(jpatcher_atomrealloc(3, &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    atom_setlong(av + 2, 9);
    ASSERT_EQ(jpatcher_atomrealloc(5, &ac, &av), 0);
    EXPECT_EQ(ac, 5);
    EXPECT_EQ(atom_getlong(av + 2), 9);
    ASSERT_EQ(jpatcher_atomrealloc(0, &ac, &av), 0);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(jpatcher_atomrealloc(-1, &ac, &av), -1);
    EXPECT_EQ(ac, 0);
}

// ---- Devices ----

TEST_F(PatcherMessages, HubHolderIsTheOutermostPatcherOfTheInnermostDevice)
{
    ConsoleCapture console;
    // Builds three levels: patcher holds mid, and mid holds inner. Both boxes can be called
    // "obj-1" because ids need to be unique within one patcher only.
    object *outer = make_box(patcher, R"({"kivclass":"kivtest.holder","id":"obj-1"})");
    object *mid = sub_of(outer);
    object *inner_box = make_box(mid, R"({"kivclass":"kivtest.holder","id":"obj-1"})");
    object *inner = sub_of(inner_box);
    ASSERT_TRUE(mid && inner);
    EXPECT_EQ(jpatcher_get_hubholder(inner), patcher);
    EXPECT_EQ(jpatcher_getplugdevice(inner), nullptr);

    // A plain dictionary serves as the device, since the lookups are checked by pointer alone.
    object *device = (object *)dictionary_new();
    object_obex_store(mid, gensym("##plugdevice##"), device);
    object_obex_store(inner, gensym("##plugdevice##"), device);
    // The walk goes outward from inner while the device stays the same. Mid carries the same
    // device and patcher carries none, so it stops at mid; with no device at all, as above, it ran
    // to the top.
    EXPECT_EQ(jpatcher_get_hubholder(inner), mid);
    EXPECT_EQ(jpatcher_getplugdevice(inner), device);
    EXPECT_EQ(jpatcher_get_hubholder(patcher), patcher);
    // Both entries are removed before the device is freed, so neither patcher is left pointing at
    // it and it is freed just once.
    object_obex_chuck(mid, gensym("##plugdevice##"));
    object_obex_chuck(inner, gensym("##plugdevice##"));
    object_free(device);
}

}  // namespace
