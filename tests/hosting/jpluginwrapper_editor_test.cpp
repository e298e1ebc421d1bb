// The plug-in wrapper's editor windows and editor views on real plug-ins,
// on a display (each test runs itself again under Xvfb): a VST reverb from
// the system (asked for the generic editor although it has its own), and an
// LV2 plug-in and the test VST3 built beside the tests, which have none.
// With KIV_SCREENSHOTS set, the generic editor window of the reverb and an
// editor view placed in a patcher view are written there as
// plugin_generic_editor.png and plugin_editor_view.png (committed beside
// this file).

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"
#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "realplugins.h"

namespace {

namespace fs = std::filesystem;
using kivtest::run_for;
using kivtest::shot;
using kivtest::with_display;

// The owner the wrapper reports to; these tests need none of its reports.
struct Owner {
    object ob;
};

void owner_ignore(Owner *) {}

kivclass *owner_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.editorowner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0, 0);
        for (const char *name : {"parameterchanged", "processorchanged", "timeupdate"})
            class_addmethod(k, kivtest::as_method(owner_ignore), name, ATOM_CANT, 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

struct PluginCase {
    const char *label;
    const char *format;
    std::string file;
    const char *name;  // given at creation: an LV2 plug-in is named by its URI
    long flag;         // "openeditor"'s flag
};

const PluginCase kReverb{"vst_reverb", "VST", realplugins::kRoomReverb, "", 1};
const PluginCase kOverdrive{"lv2_overdrive", "LV2", realplugins::kLV2Bundle,
                            realplugins::kOverdriveUri, 0};
const PluginCase kGain{"vst3_gain", "VST3", realplugins::kGainPlugin, "", 0};

// A wrapper of one plug-in and its owner, freed at the end unless the test
// freed the wrapper itself.
struct Plugin {
    Owner *owner = (Owner *)object_alloc(owner_class());
    object *x = nullptr;

    explicit Plugin(const PluginCase &c)
    {
        kivapplication_init();
        fs::path p(c.file);
        short folder = 0;
        if (path_fromnativefolder(p.parent_path().c_str(), &folder) == 0)
            x = (object *)object_new(_sym_nobox, S("jpluginwrapper"), S(c.format),
                                     p.filename().c_str(), (void *)(intptr_t)folder, owner, c.name,
                                     (void *)(intptr_t)0);
    }
    ~Plugin()
    {
        free();
        object_free(owner);
    }
    void free()
    {
        if (x)
            object_free(x);
        x = nullptr;
    }
};

void open_editor(object *x, long flag, long left, long top)
{
    object_method(x, S("openeditor"), (void *)(intptr_t)flag, (void *)(intptr_t)left,
                  (void *)(intptr_t)top);
}

void *component(object *x)
{
    void *c = (void *)1;
    object_method(x, S("getcomponent"), &c);
    return c;
}

struct Rect {
    double x, y, w, h;
    bool operator==(const Rect &) const = default;
};

std::ostream &operator<<(std::ostream &o, const Rect &r)
{
    return o << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

Rect windowrect(object *x)
{
    double r[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(x, S("windowrect"), 4, r);
    return {r[0], r[1], r[2], r[3]};
}

// What the editor window shows: its rectangle, and whether it is on screen
// with the generic editor as the wrapper's editor component.
struct Shown {
    Rect rect{};
    bool showing = false, generic = false, iscomponent = false;
};

bool shown(object *x, Shown &s)
{
    double out[7] = {};
    if (jpluginwrapper_editorprobe(x, "window", out, nullptr) != 1)
        return false;
    s = {{out[0], out[1], out[2], out[3]}, out[4] == 1, out[5] == 1, out[6] == 1};
    return true;
}

// Runs the application's loop until the condition holds, for at most a
// generous while: the display server answers in its own time.
bool run_until(const std::function<bool()> &done)
{
    for (int i = 0; i < 400; ++i) {
        if (done())
            return true;
        run_for(25);
    }
    return done();
}

const Rect kClosed{0, 0, 500, 200};

// One plug-in of each format, each shown through the generic editor.
void opens_moves_and_closes(const PluginCase &c)
{
    Plugin p(c);
    ASSERT_NE(p.x, nullptr);
    EXPECT_EQ(windowrect(p.x), kClosed);
    EXPECT_EQ(component(p.x), nullptr);

    open_editor(p.x, c.flag, 0, 0);
    Shown s;
    ASSERT_TRUE(shown(p.x, s));
    EXPECT_TRUE(s.showing);
    EXPECT_TRUE(s.generic) << "the flag, or a plug-in without an editor, gives the generic editor";
    EXPECT_TRUE(s.iscomponent);
    void *editor = component(p.x);
    ASSERT_NE(editor, nullptr);
    run_for(100);
    ASSERT_TRUE(shown(p.x, s));
    EXPECT_EQ(s.rect.x, 100);
    EXPECT_EQ(s.rect.y, 100);
    EXPECT_GT(s.rect.w, 1);
    EXPECT_GT(s.rect.h, 1);
    EXPECT_EQ(windowrect(p.x), s.rect);

    // An open window is only brought to the front: the same editor, moved
    // only by a place other than (0, 0).
    const long desktop = jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr);
    open_editor(p.x, c.flag, 0, 0);
    EXPECT_EQ(component(p.x), editor);
    EXPECT_EQ(windowrect(p.x), s.rect);
    open_editor(p.x, c.flag, 300, 200);
    EXPECT_EQ(component(p.x), editor);
    EXPECT_EQ(jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr), desktop);
    run_for(100);
    EXPECT_EQ(windowrect(p.x), (Rect{300, 200, s.rect.w, s.rect.h}));

    object_method(p.x, S("closeeditor"));
    EXPECT_EQ(component(p.x), nullptr);
    EXPECT_EQ(windowrect(p.x), kClosed);
    EXPECT_EQ(jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr), desktop - 1);
    // "close" (a typed message) and a second "closeeditor" find nothing to close.
    object_method_typed(p.x, S("close"), 0, nullptr, nullptr);
    object_method(p.x, S("closeeditor"));
    EXPECT_EQ(component(p.x), nullptr);
}

TEST(PluginEditorWindow, OpensAt100100MovesWhenAskedAndASecondOpenOnlyBringsItToTheFront)
{
    if (!with_display())
        return;
    for (const PluginCase &c : {kReverb, kOverdrive, kGain}) {
        SCOPED_TRACE(c.label);
        opens_moves_and_closes(c);
    }
}

TEST(PluginEditorWindow, OpensWhereAskedAndShowsTheGenericEditorOfAThirdPartyPlugin)
{
    if (!with_display())
        return;
    Plugin p(kReverb);
    ASSERT_NE(p.x, nullptr);
    open_editor(p.x, 1, 300, 200);
    Shown s;
    ASSERT_TRUE(shown(p.x, s));
    EXPECT_EQ(s.rect.x, 300);
    EXPECT_EQ(s.rect.y, 200);
    // Painted once the window is mapped.
    run_for(300);
    const std::string png = shot("plugin_generic_editor.png");
    ASSERT_EQ(jpluginwrapper_editorprobe(p.x, "image", nullptr, png.c_str()), 0);
    EXPECT_GT(fs::file_size(png), 5000u);
}

TEST(PluginEditorWindow, ActivatingItMakesTheWrapperTheKivObjectsFrontWindow)
{
    if (!with_display())
        return;
    object *kiv = _sym_kiv->thing;
    ASSERT_NE(kiv, nullptr);
    Plugin p(kOverdrive);
    ASSERT_NE(p.x, nullptr);
    open_editor(p.x, 0, 0, 0);
    auto names = [&](const char *attr) {
        return (object *)object_attr_getobj(kiv, S(attr)) == p.x;
    };
    EXPECT_TRUE(run_until([&] {
        if (jpluginwrapper_editorprobe(p.x, "active", nullptr, nullptr) != 1)
            jpluginwrapper_editorprobe(p.x, "activate", nullptr, nullptr);
        return names("activewindow");
    }));
    EXPECT_TRUE(names("activenonfloatingwindow"));

    // A freed wrapper is no longer named there.
    object *was = p.x;
    p.free();
    EXPECT_NE((object *)object_attr_getobj(kiv, S("activewindow")), was);
    EXPECT_NE((object *)object_attr_getobj(kiv, S("activenonfloatingwindow")), was);
}

TEST(PluginEditorWindow, TheCloseButtonForgetsTheEditorAndTheNextOpenMakesAFreshWindow)
{
    if (!with_display())
        return;
    Plugin p(kOverdrive);
    ASSERT_NE(p.x, nullptr);
    open_editor(p.x, 0, 0, 0);
    ASSERT_NE(component(p.x), nullptr);
    const long desktop = jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr);
    ASSERT_EQ(jpluginwrapper_editorprobe(p.x, "closebutton", nullptr, nullptr), 0);
    EXPECT_EQ(component(p.x), nullptr);
    EXPECT_EQ(windowrect(p.x), kClosed);
    EXPECT_EQ(jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr), desktop - 1);

    open_editor(p.x, 0, 0, 0);
    Shown s;
    ASSERT_TRUE(shown(p.x, s));
    EXPECT_TRUE(s.showing);
    EXPECT_TRUE(s.iscomponent);
    EXPECT_NE(component(p.x), nullptr);
    EXPECT_EQ(jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr), desktop);
}

TEST(PluginEditorWindow, FreeingTheWrapperClosesItsWindow)
{
    if (!with_display())
        return;
    Plugin p(kReverb);
    ASSERT_NE(p.x, nullptr);
    const long before = jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr);
    open_editor(p.x, 1, 0, 0);
    EXPECT_EQ(jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr), before + 1);
    p.free();
    EXPECT_EQ(jpluginwrapper_editorprobe(nullptr, "desktop", nullptr, nullptr), before);
}

// ---- editor views ------------------------------------------------------------

void update_offset(object *view, double x, double y)
{
    // Doubles cannot travel through object_method: a caller calls the
    // method's function itself.
    method m = object_getmethod(view, S("updateoffset"));
    ASSERT_NE(m, nullptr);
    reinterpret_cast<void (*)(object *, double, double)>(reinterpret_cast<void (*)(void)>(m))(view,
                                                                                              x, y);
}

struct Content {
    double x = 0, y = 0, w = 0, h = 0;
    bool generic = false;
};

long content(object *view, Content &c)
{
    double io[5] = {};
    long r = jpluginwrapper_editorviewprobe(view, "content", nullptr, io);
    c = {io[0], io[1], io[2], io[3], io[4] == 1};
    return r;
}

std::pair<double, double> scrollbars(object *view)
{
    double io[2] = {-1, -1};
    jpluginwrapper_editorviewprobe(view, "scrollbars", nullptr, io);
    return {io[0], io[1]};
}

void set_char(object *view, const char *name, long argc, long value)
{
    atom a;
    atom_setlong(&a, value);
    object_attr_setvalueof(view, S(name), argc, &a);
}

TEST(PluginEditorView, IsAViewportWithAGenericEditorThatScrollsAndFollowsItsAttributes)
{
    if (!with_display())
        return;
    Plugin p(kReverb);
    ASSERT_NE(p.x, nullptr);
    object *view = (object *)object_method(p.x, S("geteditor"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_classname(view), S("jpluginwrapper_editorview"));
    // Never the plug-in's own editor, and no editor window.
    Content c;
    ASSERT_EQ(content(view, c), 1);
    EXPECT_TRUE(c.generic);
    EXPECT_EQ(component(p.x), nullptr);
    // Both bars are on although both attributes read 0.
    EXPECT_EQ(object_attr_getlong(view, S("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(view, S("enablevscroll")), 0);
    EXPECT_EQ(scrollbars(view), std::make_pair(1., 1.));

    // Placed in a patcher view, smaller than its editor, as a caller does.
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    kivtest::make_box(patcher, R"({"box": {"kivclass": "comment", "id": "obj-1",
        "patching_rect": [20, 12, 260, 20], "text": "the reverb's editor view:"}})");
    object_method(patcher, S("vis"));
    run_for(200);
    object *patcherview = jpatcher_get_firstview(patcher);
    ASSERT_NE(patcherview, nullptr);
    double place[4] = {20, 40, 360, 160};
    auto viewports = [&] {
        return jpluginwrapper_editorviewprobe(nullptr, "viewports", patcherview, nullptr);
    };
    const long before = viewports();
    ASSERT_EQ(jpluginwrapper_editorviewprobe(view, "place", patcherview, place), 0);
    EXPECT_EQ(viewports(), before + 1);
    ASSERT_GT(c.w, 360 + 20);
    ASSERT_GT(c.h, 160 + 5);

    // Offsets truncate toward zero.
    update_offset(view, -20.7, -5.2);
    ASSERT_EQ(content(view, c), 1);
    EXPECT_EQ(c.x, -20);
    EXPECT_EQ(c.y, -5);

    run_for(300);
    if (t_jwind *w = jwind_getat(jwind_getcount() - 1)) {
        const std::string png = shot("plugin_editor_view.png");
        EXPECT_EQ(jwind_writeimage(w, png.c_str()), 0);
        EXPECT_GT(fs::file_size(png), 5000u);
    } else {
        ADD_FAILURE() << "no patcher window";
    }

    // Each flag shows the bar it names; the low 8 bits are kept; a set
    // without a value changes nothing.
    struct Step {
        const char *name;
        long argc, value;
        long hscroll, vscroll;
        std::pair<double, double> bars;
    };
    const Step steps[] = {
        {"enablehscroll", 1, 1, 1, 0, {1, 0}},
        {"enablevscroll", 1, 257, 1, 1, {1, 1}},
        {"enablehscroll", 1, 256, 0, 1, {0, 1}},
        {"enablevscroll", 0, 0, 0, 1, {0, 1}},
    };
    for (const Step &s : steps) {
        set_char(view, s.name, s.argc, s.value);
        EXPECT_EQ(object_attr_getlong(view, S("enablehscroll")), s.hscroll) << s.name << s.value;
        EXPECT_EQ(object_attr_getlong(view, S("enablevscroll")), s.vscroll) << s.name << s.value;
        EXPECT_EQ(scrollbars(view), s.bars) << s.name << s.value;
    }

    // Each view is its own.
    object *other = (object *)object_method(p.x, S("geteditor"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, view);
    EXPECT_EQ(jpluginwrapper_editorviewprobe(other, "parent", nullptr, nullptr), 0);
    object_free(other);

    // Freed, the view leaves the patcher view it was placed in.
    object_free(view);
    EXPECT_EQ(viewports(), before);
    object_method(patcher, S("wclose"));
    run_for(100);
}

TEST(PluginEditorView, OutlivingItsWrapperItKeepsAnEmptyViewport)
{
    if (!with_display())
        return;
    Plugin p(kOverdrive);
    ASSERT_NE(p.x, nullptr);
    object *view = (object *)object_method(p.x, S("geteditor"));
    ASSERT_NE(view, nullptr);
    Content c;
    ASSERT_EQ(content(view, c), 1);
    // The generic editor listens to the plug-in's parameters: it goes with
    // the instance, and the view, still its owner's, holds nothing.
    p.free();
    EXPECT_EQ(content(view, c), 0);
    update_offset(view, 3, 4);
    object_free(view);
}

}  // namespace
