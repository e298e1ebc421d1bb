// A patcher's window messages without a display: "window getsize" answers
// from the stored rectangle, other "window" words and "selectbox" wait and
// reach the patcher again when it is shown (an old-format "nogrow" hides
// its bars at once), a view is found by what it shows, and the boxes at an
// object default follow its changes.

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view_support.h"

#include "kiv/atomtext.h"
#include "kiv/jpatcher_views.h"
#include "kiv/docloader.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/defaults.h"
#include "kiv/defer.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_services.h"
#include "kiv/obex.h"
#include "kiv/outlet.h"
#include "kiv/templates.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

using namespace kivtest;

namespace {

// Collects what leaves the "thispatcher" reply outlet.
struct Reply {
    object ob;
};
std::vector<std::string> g_replies;

void reply_any(Reply *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; i++)
        line += " " + atom_text(argv + i);
    g_replies.push_back(line);
}

class WindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcherwindow_init();
        patcher = load_document(R"({"patcher":{"rect":[10.7,20.2,640.0,480.9],"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,20.0,40.0,22.0],"id":"obj-1","numinlets":2,"numoutlets":2,"outlettype":["",""]}}
]}})",
                                false);
        ASSERT_NE(patcher, nullptr);
        static kivclass *c = [] {
            kivclass *k = class_new("kivtest.reply", nullptr, nullptr, sizeof(Reply), nullptr, 0);
            class_addmethod(k, as_method(reply_any), "anything", ATOM_GIMME, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        sink = (Reply *)object_alloc(c);
        out = (outlet *)outlet_new(sink, nullptr);
        outlet_add(out, sink);
        gensym("g_thispatcher_out")->thing = (object *)(void *)&out;
        gensym("g_thispatcher_out2")->thing = (object *)(void *)&out;
        g_replies.clear();
        view_log().clear();
    }
    void TearDown() override
    {
        gensym("g_thispatcher_out")->thing = nullptr;
        gensym("g_thispatcher_out2")->thing = nullptr;
        outlet_rm(out, sink);
        object_free(sink);
        object_free(patcher);
    }
    void send(const char *text) { object_method_parse(patcher, gensym("window"), text, nullptr); }
    object *patcher = nullptr;
    Reply *sink = nullptr;
    outlet *out = nullptr;
};

TEST_F(WindowsTest, WithoutAWindowSizeIsAnsweredAndTheRestWaits)
{
    send("getsize");
    EXPECT_EQ(g_replies, std::vector<std::string>{"window size 10 20 650 500"});
    EXPECT_EQ(jpatcher_getshowtimecount(patcher), 0);

    send("flags nogrow");
    send("exec");
    atom box;
    atom_setobj(&box, jpatcher_getboxfromid(patcher, gensym("obj-1")));
    object_method_typed(patcher, gensym("selectbox"), 1, &box, nullptr);
    EXPECT_EQ(jpatcher_getshowtimecount(patcher), 3);
    // Not an old-format patcher: its bars stay.
    EXPECT_NE(object_attr_getlong(patcher, gensym("toolbarvisible")), 0);

    // Shown with a view: the held messages reach the view in their order.
    object *view = make_view(1);
    jpatcher_linkview(patcher, view);
    object_method(patcher, gensym("vis"));
    EXPECT_EQ(jpatcher_getshowtimecount(patcher), 0);
    std::vector<std::string> windowed;
    for (const std::string &l : view_log())
        if (l.rfind("1 patchernotify", 0) == 0)
            windowed.push_back(l);
    EXPECT_EQ(windowed, std::vector<std::string>{"1 patchernotify vis <obj>"});
    jpatcher_unlinkview(patcher, view);
    object_free(view);
}

TEST_F(WindowsTest, ViewsAreFoundByWhatTheyShowAndAllClose)
{
    EXPECT_EQ(jpatcher_getview(patcher, 0), nullptr);
    object *hidden = make_view(1), *framed = make_view(2);
    object_attr_setlong(framed, gensym("viewownswindow"), 1);
    jpatcher_linkview(patcher, hidden);
    jpatcher_linkview(patcher, framed);
    EXPECT_EQ(jpatcher_getview(patcher, 0), hidden);
    // Owning a window is not being shown in a window frame.
    EXPECT_EQ(jpatcher_getview(patcher, 2), nullptr);

    object_method(patcher, gensym("wclose"));  // the stand-in views have no "wclose": no harm
    jpatcher_unlinkview(patcher, hidden);
    jpatcher_unlinkview(patcher, framed);
    object_free(hidden);
    object_free(framed);
}

TEST_F(WindowsTest, PathNamesTheFolderOfTheDocumentAndItsOriginalOpens)
{
    // Without a file: no path, nothing to open, no menu item.
    object_method(patcher, gensym("path"));
    EXPECT_TRUE(g_replies.empty());
    EXPECT_EQ((long)(intptr_t)object_method(patcher, gensym("openoriginal")), -1);
    long count = 0;
    char **texts = nullptr;
    object_method(patcher, gensym("contextmenu"), &count, &texts);
    EXPECT_EQ(count, 0);

    TempTree tree;
    tree.file("sub/doc.kivpat", R"({"patcher":{"boxes":[]}})");
    object *doc = fileload("doc.kivpat", tree.id("sub"));
    ASSERT_NE(doc, nullptr);
    object_method(doc, gensym("path"));
    // In the system's own form of a file name.
    EXPECT_EQ(g_replies, std::vector<std::string>{"Root:" + (tree.root / "sub").string() + "/"});
    object_free(doc);
}

TEST_F(WindowsTest, ADefaultPatcherIsUntitledUnlockedAndTakesTheDefaultTemplate)
{
    object *p = jpatcher_newdefault();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(object_attr_getsym(p, gensym("title"))->name).rfind("Untitled", 0), 0u);
    EXPECT_EQ(object_attr_getlong(p, gensym("locked")), 0);
    const double plain = object_attr_getfloat(p, gensym("gridsize"));

    // A template chosen for patchers gives its settings to every new one.
    atom a[2];
    atom_setfloat(a, plain + 7);
    atom_setfloat(a + 1, plain + 7);
    object_attr_setvalueof(p, gensym("gridsize"), 2, a);
    ASSERT_EQ(templates_savepatcher(p, "kivtest_wide_grid", 1), 0);
    object *templated = jpatcher_newdefault();
    ASSERT_NE(templated, nullptr);
    EXPECT_EQ(object_attr_getfloat(templated, gensym("gridsize")), plain + 7);
    EXPECT_EQ(object_attr_getlong(templated, gensym("locked")), 0);
    EXPECT_NE(object_attr_getsym(templated, gensym("title")),
              object_attr_getsym(p, gensym("title")));

    templates_setdefault(gensym("<none>"), gensym("box"));
    object *plainagain = jpatcher_newdefault();
    EXPECT_EQ(object_attr_getfloat(plainagain, gensym("gridsize")), plain);
    // Later tests start with no template.
    std::filesystem::remove_all(std::filesystem::path(getenv("XDG_DATA_HOME")) / "Orvane" /
                                "Kiv 7" / "Packages" / "Kiv" / "templates");
    object_free(plainagain);
    object_free(templated);
    object_free(p);
}

// A locked patcher says whether it would take a drag unlocked, offering
// nothing and staying locked; one that may not be edited, or is unlocked
// already, says no.
TEST_F(WindowsTest, ALockedPatcherSaysWhetherItCouldAcceptADrag)
{
    const std::string text = jdrag_url_tostring("object:print");
    t_jdrag *drag = jdrag_fromstring(text.c_str());
    ASSERT_NE(drag, nullptr);
    struct Case {
        long locked, noedit, answer;
    } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "locked " << c.locked << " noedit " << c.noedit);
        object_attr_setlong(patcher, gensym("noedit"), c.noedit);
        jpatcher_set_locked(patcher, (char)c.locked);
        jdrag_clearactions(drag);
        EXPECT_EQ((long)(intptr_t)object_method(patcher, gensym("couldacceptdrag"), drag, nullptr),
                  c.answer);
        EXPECT_EQ(jdrag_getactioncount(drag), 0);
        EXPECT_EQ(jpatcher_get_locked(patcher), c.locked);
    }
    // Unlocked, the same drag is offered for real.
    EXPECT_EQ(jpatcher_acceptsdrag(patcher, drag, nullptr), 1);
    EXPECT_GT(jdrag_getactioncount(drag), 0);
}

// A project stand-in that says when it goes and takes a "pluginvol".
struct Project {
    object ob;
    object *pluginvol;
};
int g_projects_freed = 0;
void project_free(Project *) { g_projects_freed++; }

object *new_project()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.project", nullptr, kivtest::as_method(project_free),
                                sizeof(Project), nullptr, 0);
        class_addattr(k, (object *)attr_offset_new("pluginvol", gensym("object"), 0, nullptr,
                                                   nullptr, offsetof(Project, pluginvol)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

// An embedded project is the patcher's, takes its plug-in volume and goes
// with it.
TEST_F(WindowsTest, AnEmbeddedProjectIsThePatchersAndGoesWithIt)
{
    object *p = jpatcher_new_fromdictionary(nullptr);
    object *vol = new_project();  // any object stands for the volume
    object_obex_storeflags(p, gensym("###pluginvol###"), vol, CONTAINER_FLAG_REFERENCE);
    object *project = new_project();
    object_method(p, gensym("embedproject"), project);
    EXPECT_EQ(object_attr_getobj(p, gensym("project")), project);
    EXPECT_EQ(object_method(p, gensym("getproject")), project);
    EXPECT_EQ(((Project *)project)->pluginvol, vol);
    g_projects_freed = 0;
    object_free(p);
    EXPECT_EQ(g_projects_freed, 1);
    object_free(vol);
}

// The mixer owner: made once, later, for the top-level patcher, from the
// engine and that patcher, and only while a mixer engine runs and the
// patcher has no owner yet.
object *owner_of(object *patcher)
{
    object *owner = nullptr;
    if (object_obex_lookup(patcher, gensym("##mixerpatcherowner##"), &owner) != 0)
        return nullptr;
    return owner;
}

TEST_F(WindowsTest, TheMixerOwnerIsMadeOnceLaterForTheTopLevelPatcher)
{
    object *top = load_document(R"({"patcher":{"boxes":[
 {"box":{"kivclass":"newobj","id":"obj-1","text":"p inner","patcher":{"boxes":[]}}}]}})");
    ASSERT_NE(top, nullptr);
    object *inner = sub_of(jpatcher_getboxfromid(top, gensym("obj-1")));
    ASSERT_NE(inner, nullptr);

    object_method(inner, gensym("makemixerpatcherowner"));
    sched_dequeue();
    EXPECT_EQ(owner_of(top), nullptr) << "no mixer engine";

    object *engine = new_project();  // any object stands for the engine
    gensym("##mixerengineinstance##")->thing = engine;
    object_method(inner, gensym("makemixerpatcherowner"));
    object_method(inner, gensym("makemixerpatcherowner"));
    EXPECT_EQ(owner_of(top), nullptr) << "not at once";
    sched_dequeue();
    object *owner = owner_of(top);
    ASSERT_NE(owner, nullptr) << "made from the engine and the top-level patcher";
    EXPECT_EQ(owner_of(inner), nullptr);

    // The owner the patcher keeps stops another.
    object_method(top, gensym("makemixerpatcherowner"));
    sched_dequeue();
    EXPECT_EQ(owner_of(top), owner);

    gensym("##mixerengineinstance##")->thing = nullptr;
    object_free(top);
    object_free(engine);
}

// A changed object default reaches, in every open patcher, the interface
// boxes of that class still at the old default; a box set otherwise, a box
// of another class, and a patcher whose own defaults hold that default keep
// their values.
TEST_F(WindowsTest, AChangedDefaultReachesOnlyTheBoxesAtTheOldDefault)
{
    kivclass *follows = node_class_named("kivtest.follows");
    class_attr_addattr_parse(follows, gensym("value"), "defaultname", gensym("atom"), 0, "5");
    node_class_named("kivtest.other");
    ASSERT_NE(defaults_define_parse(nullptr, gensym("kivtest.follows"), gensym("value"), nullptr,
                                    nullptr, nullptr, "5"),
              nullptr);
    auto box = [](object *p, const char *cls, const char *id, long value) {
        return make_box(p, std::string(R"({"kivclass":")") + cls + R"(","id":")" + id +
                               R"(","value":)" + std::to_string(value) + "}");
    };
    object *at_default = box(patcher, "kivtest.follows", "f-1", 5);
    object *set_otherwise = box(patcher, "kivtest.follows", "f-2", 7);
    object *other_class = box(patcher, "kivtest.other", "o-1", 5);
    ASSERT_TRUE(at_default && set_otherwise && other_class);
    object *guarded = jpatcher_new_fromdictionary(nullptr);
    object *own = defaults_new();
    defaults_define_parse(own, gensym("kivtest.follows"), gensym("value"), nullptr, nullptr,
                          nullptr, "5");
    object_obex_store(guarded, gensym("defaults"), own);
    object *guarded_box = box(guarded, "kivtest.follows", "f-3", 5);
    ASSERT_NE(guarded_box, nullptr);

    atom a;
    atom_setlong(&a, 9);
    object_attr_setvalueof(defaults_getinstance(), gensym("kivtest.follows_value"), 1, &a);
    EXPECT_EQ(object_attr_getlong(at_default, gensym("value")), 9);
    EXPECT_EQ(object_attr_getlong(set_otherwise, gensym("value")), 7);
    EXPECT_EQ(object_attr_getlong(other_class, gensym("value")), 5);
    EXPECT_EQ(object_attr_getlong(guarded_box, gensym("value")), 5);

    // Back to the first default: the box follows again, from 9 to 5.
    atom_setlong(&a, 5);
    object_attr_setvalueof(defaults_getinstance(), gensym("kivtest.follows_value"), 1, &a);
    EXPECT_EQ(object_attr_getlong(at_default, gensym("value")), 5);
    object_free(guarded);
}

// A view that tints: logs "tinge" and "fadetinge" with its tag.
struct TintView {
    object ob;
    long tag, presentation, locked;
};
std::vector<std::string> g_tints;

// The view's "tinge": (count, boxes, data atoms, scroll, animate, keep).
void *tint_tinge(TintView *v, long count, atom *, atom *, long, long, long keep)
{
    g_tints.push_back("tinge " + std::to_string(v->tag) + " " + std::to_string(count) + " keep " +
                      std::to_string(keep));
    return (void *)(intptr_t)(100 + v->tag);
}

void tint_fade(TintView *v, void *tinge)
{
    g_tints.push_back("fade " + std::to_string(v->tag) + " " +
                      std::to_string((long)(intptr_t)tinge));
}

long tint_selected(TintView *, void *, long *argc, atom **argv)
{
    char alloc = 0;
    atom_alloc_array(2, argc, argv, &alloc);
    atom_setlong(*argv, 1);
    atom_setlong(*argv + 1, 2);
    *argc = 2;
    return 0;
}

object *tint_view(long tag, long presentation, long locked)
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.tintview", nullptr, nullptr, sizeof(TintView), nullptr, 0);
        class_addmethod(k, as_method(tint_tinge), "tinge", ATOM_CANT, 0);
        class_addmethod(k, as_method(tint_fade), "fadetinge", ATOM_CANT, 0);
        class_addattr(k, (object *)attr_offset_new("presentation", gensym("long"), 0, nullptr,
                                                   nullptr, offsetof(TintView, presentation)));
        class_addattr(k, (object *)attr_offset_new("locked", gensym("long"), 0, nullptr, nullptr,
                                                   offsetof(TintView, locked)));
        class_addattr(k, (object *)attr_offset_array_new("selectedboxes", gensym("atom"), 16, 0,
                                                         as_method(tint_selected), nullptr, 0, 0));
        class_register(gensym("nobox"), k);
        return k;
    }();
    TintView *v = (TintView *)object_alloc(c);
    v->tag = tag, v->presentation = presentation, v->locked = locked;
    return &v->ob;
}

TEST_F(WindowsTest, SelectionsInOneViewTintTheOtherLayout)
{
    object *a = tint_view(1, 0, 0), *b = tint_view(2, 1, 0), *c = tint_view(3, 0, 0),
           *d = tint_view(4, 1, 1);
    auto tell = [&](const char *what, void *data = nullptr) {
        object_method(patcher, gensym("notify"), gensym("x"), gensym(what), a, data);
    };
    object *selected = object_attr_get(a, gensym("selectedboxes"));
    jpatcher_linkview(patcher, a);
    tell("attr_modified", selected);
    EXPECT_TRUE(g_tints.empty()) << "one view tints nothing";
    for (object *v : {b, c, d})
        jpatcher_linkview(patcher, v);

    // Only the unlocked view of the other layout is tinted.
    tell("attr_modified", selected);
    EXPECT_EQ(g_tints, std::vector<std::string>{"tinge 2 2 keep 0"});
    g_tints.clear();
    tell("startdrag");
    tell("attr_modified", selected);
    EXPECT_TRUE(g_tints.empty()) << "not while dragging";
    tell("enddrag");
    EXPECT_EQ(g_tints, std::vector<std::string>{"tinge 2 2 keep 0"});
    g_tints.clear();
    tell("startmoveboxes");
    tell("endmoveboxes");
    EXPECT_EQ(g_tints, (std::vector<std::string>{"tinge 2 2 keep 1", "fade 2 102"}));

    for (object *v : {a, b, c, d}) {
        jpatcher_unlinkview(patcher, v);
        object_free(v);
    }
}

}  // namespace
