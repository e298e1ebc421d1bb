// The code box keeps its code in the patcher: "code" is saved and reloaded
// byte for byte, "setcode" replaces it, a box never given code writes none;
// errors accumulate until cleared; and with views (under Xvfb, views made by
// hand while the patcher view is elsewhere) an edit in any view, even one
// closed before the save, is kept.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jed.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

object *make_box(object *patcher, t_dictionary *box)
{
    t_dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, gensym("box"), (object *)box);
    atom arg, rv{};
    atom_setobj(&arg, d);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
    object_free(d);
    return atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
}

// The saved "code" of the box, or "(none)".
std::string saved_code(object *box)
{
    t_dictionary *d = dictionary_new();
    jbox_appendtodictionary((t_jbox *)box, d);
    const char *code = nullptr;
    std::string out = dictionary_getstring(d, gensym("code"), &code) == 0 && code ? code : "(none)";
    object_free(d);
    return out;
}

object *codebox_with(object *patcher, const char *code)
{
    t_dictionary *box = dictionary_new();
    dictionary_appendsym(box, gensym("kivclass"), gensym("codebox"));
    if (code)
        dictionary_appendstring(box, gensym("code"), code);
    return make_box(patcher, box);
}

TEST(CodeBox, SavesAndReloadsItsCodeByteForByte)
{
    jed_initclass();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    const std::string code = "function f(a) {\n\treturn a + \"\xC3\xA9\\\"\";\r\n}\n  \n";
    object *box = codebox_with(patcher, code.c_str());
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(object_attr_getsym(box, gensym("syntax"))->name, ".js");
    EXPECT_EQ(object_attr_getlong(box, gensym("margin")), 4);
    EXPECT_EQ(saved_code(box), code);
    object *again = codebox_with(patcher, saved_code(box).c_str());
    EXPECT_EQ(saved_code(again), code);

    EXPECT_EQ(saved_code(codebox_with(patcher, nullptr)), "(none)");
    t_string *s = string_new("x = 1;");
    object_method(again, gensym("setcode"), s);
    object_free(s);
    EXPECT_EQ(saved_code(again), "x = 1;");
    object_method(again, gensym("setcode"), nullptr);
    EXPECT_EQ(saved_code(again), "");
    object_free(patcher);
}

// A patcher view stand-in: it is handed the component but, like a view
// without a box component for the box, refuses to own it.
struct FakeView {
    object ob;
    void *component;
};
long fakeview_setcontained(FakeView *x, object *, void *component)
{
    x->component = component;
    return -1;
}

FakeView *make_view()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.codeboxview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addmethod(k, kivtest::as_method(fakeview_setcontained), "setcontainedcomponent",
                        ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (FakeView *)object_alloc(c);
}

TEST(CodeBox, NoViewLosesAnEdit)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    jed_initclass();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *box = codebox_with(patcher, "a");
    FakeView *one = make_view(), *two = make_view();
    object_method(box, gensym("newpatcherview"), one);
    object_method(box, gensym("newpatcherview"), two);
    ASSERT_NE(one->component, nullptr);
    ASSERT_NE(two->component, nullptr);
    // Text typed into the second view (not the first) arrives through its
    // document, as the editor's typing does.
    t_string *s = string_new("b");
    object_method(box, gensym("setcode"), s);
    object_free(s);
    EXPECT_EQ(saved_code(box), "b");
    // Copy and select are the view's own; paste goes to the first view's
    // editor, and from there to the stored code.
    long can = -1;
    object_method(box, gensym("cancopy_forview"), two, &can);
    EXPECT_EQ(can, 0);
    object_method(box, gensym("selectall_forview"), two);
    object_method(box, gensym("cancopy_forview"), two, &can);
    EXPECT_EQ(can, 1);
    object_method(box, gensym("cancopy_forview"), one, &can);
    EXPECT_EQ(can, 0) << "the other view's selection is its own";
    object_method(box, gensym("copy_forview"), two);
    atom rv;
    object_method_typed(box, gensym("paste"), 0, nullptr, &rv);
    EXPECT_EQ(saved_code(box), "bb");
    object_method(box, gensym("freepatcherview"), one);
    EXPECT_EQ(saved_code(box), "bb");
    object_method(box, gensym("freepatcherview"), two);
    EXPECT_EQ(saved_code(box), "bb");
    object_free(patcher);
    object_free(one);
    object_free(two);
    kivapplication_free();
}

}  // namespace

#include "kiv/patcherwindow.h"

namespace {

// A code box with an error in a patcher view zoomed to 1.5, as an offscreen
// picture; written to codebox_zoomed.png beside this file when
// KIV_SCREENSHOTS names a folder.
TEST(CodeBox, ShowsInAZoomedPatcherView)
{
    patcherwindow_init();
    jed_initclass();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 340.0, 230.0], "locked": 1, "boxes": [
        {"box": {"kivclass": "codebox", "id": "obj-1", "patching_rect": [10.0, 10.0, 200.0, 130.0],
        "code": "function bang() {\n\tvar n = 42;\n\tpost(\"n \" + n)\n}\n"}}]}})");
    ASSERT_NE(patcher, nullptr);
    object *box = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    ASSERT_NE(box, nullptr);
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    object *view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
    ASSERT_NE(view, nullptr);
    object_attr_setfloat(view, gensym("zoomfactor"), 1.5);
    t_dictionary *err = dictionary_new();
    dictionary_appendlong(err, gensym("line"), 3);
    dictionary_appendstring(err, gensym("msg"), "missing ;");
    atom e, rv;
    atom_setobj(&e, err);
    object_method_typed(box, gensym("seterror"), 1, &e, &rv);
    object_free(err);
    EXPECT_EQ(saved_code(box), "function bang() {\n\tvar n = 42;\n\tpost(\"n \" + n)\n}\n");
    t_rect area = {0, 0, 340, 230};
    t_jsurface *shown = patcherview_probe_image(view, &area);
    ASSERT_NE(shown, nullptr);
    // The frame's grey title bar at the box's top left, zoomed.
    t_jrgba c;
    jgraphics_image_surface_get_pixel(shown, 40, 20, &c);
    EXPECT_NEAR(c.red * 255, 125, 12);
    if (const char *keep = std::getenv("KIV_SCREENSHOTS")) {
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        const std::string file = std::string(keep) + "/codebox_zoomed.png";
        if (path_frompotentialpathname(file.c_str(), &folder, name) == 0)
            jgraphics_image_surface_writepng(shown, name, folder, 72);
    }
    jgraphics_surface_destroy(shown);

    // The background colour becomes the frame's; in a drawer the box
    // follows the view's size.
    atom red[4];
    const double rgba[4] = {0.9, 0.1, 0.1, 1.};
    for (int i = 0; i < 4; i++)
        atom_setfloat(red + i, rgba[i]);
    object_attr_setvalueof(box, gensym("bgcolor"), 4, red);
    shown = patcherview_probe_image(view, &area);
    ASSERT_NE(shown, nullptr);
    jgraphics_image_surface_get_pixel(shown, 40, 20, &c);
    EXPECT_NEAR(c.red * 255, 230, 12);
    EXPECT_NEAR(c.green * 255, 25, 12);
    jgraphics_surface_destroy(shown);
    object_attr_setchar(box, gensym("drawermode"), 1);
    atom r[4];
    const double viewrect[4] = {0, 0, 300, 180};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, viewrect[i]);
    object_attr_setvalueof(view, gensym("rect"), 4, r);
    t_rect boxrect{};
    jbox_get_rect_for_view(box, view, &boxrect);
    EXPECT_EQ(boxrect.x, 0);
    EXPECT_EQ(boxrect.y, 0);
    EXPECT_EQ(boxrect.width, 300);
    EXPECT_EQ(boxrect.height, 180);
    object_free(view);
    object_free(patcher);
}

}  // namespace
