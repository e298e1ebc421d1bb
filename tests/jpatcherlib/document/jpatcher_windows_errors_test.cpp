// What a patcher shows through its views: obtrusive errors land in the
// nearest visible window frame (a parent's when the patcher has none of its
// own), once per text, else on the console; the rectangle, zoom and layout
// are the first view's while one shows; the title, the old text format's
// window words and fonts, the context menu of a patcher shown in its box,
// and finding a moved file again.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/docloader.h"
#include "kiv/filetypes.h"
#include "kiv/fontinfo.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jpatcher_views.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/runonly.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

using namespace kivtest;

namespace {

// A stand-in view: visible or not, in a window frame or not (a view shown
// in a box has none), with the attributes the patcher reads from its first
// view. It counts the "vis" it is sent and logs the patcher's notices.
struct FakeView {
    // First in the struct, so that a FakeView pointer and a pointer to this header are the same
    // address: the patcher is handed &view->ob, and the methods below get it back as a FakeView.
    object ob;
    // "framed" is not an attribute: the patcher can learn it only by sending "getframecomponent".
    // "shown" is the count kept by fake_vis.
    long visible, framed, shown, presentation;
    double zoomfactor;
    double rect[4];
    object *owner;
    // Borrowed from the test and null unless a test sets it. ViewOf fills in only visible and
    // framed, so this and the "shown" count rely on object_alloc giving zeroed memory.
    std::vector<std::string> *notices;
};

// The frame is answered both through the return value and through "out". Its address is the view's
// own, because the tests need no more than a non-null pointer for a framed view and null for an
// unframed one.
void *fake_frame(FakeView *v, void **out)
{
    void *frame = v->framed ? (void *)v : nullptr;
    if (out)
        *out = frame;
    return frame;
}
void fake_vis(FakeView *v) { v->shown++; }
void fake_notify(FakeView *v, symbol *, long argc, atom *argv)
{
    // Only the first argument is logged, and only when it is a symbol: that is the name of the
    // setting that changed. The message's own symbol is ignored.
    if (v->notices && argc > 0 && atom_gettype(argv) == ATOM_SYM)
        v->notices->push_back(atom_getsym(argv)->name);
}

kivclass *fake_class()
{
    // Built and registered by the first call; later calls return the same class, so the name is
    // registered once however many views the tests make.
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.fakeview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addmethod(k, as_method(fake_frame), "getframecomponent", ATOM_CANT, 0);
        class_addmethod(k, as_method(fake_vis), "vis", 0);
        class_addmethod(k, as_method(fake_notify), "patchernotify", ATOM_GIMME, 0);
        const struct {
            const char *name, *type;
            size_t offset;
            long size;
        } attrs[] = {{"visible", "long", offsetof(FakeView, visible), 1},
                     {"presentation", "long", offsetof(FakeView, presentation), 1},
                     {"zoomfactor", "float64", offsetof(FakeView, zoomfactor), 1},
                     {"owner", "object", offsetof(FakeView, owner), 1},
                     {"rect", "float64", offsetof(FakeView, rect), 4}};
        // Only "rect", with size 4, takes the array constructor; the other attributes are single
        // values. All are read and written straight at their offset in FakeView, so a test can
        // change a field directly and the patcher sees it through the attribute.
        for (const auto &a : attrs)
            class_addattr(k, (object *)(a.size > 1 ? attr_offset_array_new(
                                                         a.name, S(a.type), a.size, 0, nullptr,
                                                         nullptr, 0, (long)a.offset)
                                                   : attr_offset_new(a.name, S(a.type), 0, nullptr,
                                                                     nullptr, (long)a.offset)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Linked to the patcher while it lives.
struct ViewOf {
    ViewOf(object *p, long visible, long framed) : patcher(p)
    {
        view = (FakeView *)object_alloc(fake_class());
        view->visible = visible, view->framed = framed;
        // Linked last, so that anything the patcher asks of the view while linking already finds
        // visible and framed set.
        jpatcher_linkview(patcher, &view->ob);
    }
    ~ViewOf()
    {
        // Unlinked before it is freed, or the patcher would keep a pointer to a dead view. The
        // patcher must therefore outlive the ViewOf.
        jpatcher_unlinkview(patcher, &view->ob);
        object_free(view);
    }
    object *patcher;
    FakeView *view;
};

std::string first_error(object *patcher)
{
    // Stays null when record 0 gives no message, and then becomes an empty string, since a
    // std::string can't be made from null. The result is a copy, so clearing the records
    // afterwards does not disturb it.
    const char *message = nullptr;
    jpatcher_get_obtrusiveerror(patcher, 0, nullptr, &message, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0);
    return message ? message : "";
}

// Adds a box holding a sub-patcher to the inherited patcher, which gives the tests a parent and a
// child to show separately. No view is linked here: each test chooses its own, because which views
// exist is what changes the answers.
class PatcherShowing : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        // The base comes first, as make_box needs the patcher it sets up. A failed ASSERT in here
        // makes the test body be skipped, so the bodies use holder and sub without testing them.
        OnePatcherTest::SetUp();
        patcherwindow_init();
        holder = make_box(patcher, R"({"kivclass":"kivtest.holder","id":"obj-1"})");
        ASSERT_NE(holder, nullptr);
        sub = sub_of(holder);
        ASSERT_NE(sub, nullptr);
    }
    object *holder = nullptr, *sub = nullptr;
};

TEST_F(PatcherShowing, ViewsAreFoundByVisibilityFrameAndParent)
{
    // The order of linking counts: the hidden view is the sub-patcher's first, so flags 0, which
    // ask for nothing special, find it rather than the visible one.
    ViewOf parentframed(patcher, 1, 1), subhidden(sub, 0, 1), subinbox(sub, 1, 0);
    object *const p = &parentframed.view->ob, *h = &subhidden.view->ob, *b = &subinbox.view->ob;
    struct Case {
        long flags;
        object *found;
    };
    // The flags add up: 1 wants a visible view, 2 a framed one, and 4 lets the search go on to the
    // parent. With 3 the sub-patcher has no view that is both, so the answer is null; 7 goes on
    // and finds the parent's. With 5 its own visible view is enough, and the parent's is not
    // reached.
    for (const Case &c :
         {Case{0, h}, Case{1, b}, Case{2, h}, Case{3, nullptr}, Case{7, p}, Case{5, b}, Case{6, h}})
        EXPECT_EQ(jpatcher_getview(sub, c.flags), c.found) << "flags " << c.flags;
}

TEST_F(PatcherShowing, ObtrusiveErrorsGoToTheNearestFramedWindowOnce)
{
    // Which views show the sub-patcher and its parent, and where an error
    // of the sub-patcher is listed then (nowhere: on the console).
    struct Case {
        const char *what;
        // "parentvisible" and "subframed" mean something only when the matching view is made. The
        // sub-patcher's view, when there is one, is visible in all cases.
        bool parentview, parentvisible, subview, subframed;
        long onparent, onsub;
    };
    const Case cases[] = {
        {"no window at all", false, false, false, false, 0, 0},
        {"the parent's window", true, true, false, false, 1, 0},
        {"the parent's window is hidden", true, false, false, false, 0, 0},
        {"its own window", true, true, true, true, 0, 1},
        {"shown in its box, the parent in a window", true, true, true, false, 1, 0},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so both views are unlinked and freed at the end of a round and
        // the next case starts with none.
        std::unique_ptr<ViewOf> pv, sv;
        if (c.parentview)
            pv = std::make_unique<ViewOf>(patcher, c.parentvisible, 1);
        if (c.subview)
            sv = std::make_unique<ViewOf>(sub, 1, c.subframed);
        ConsoleCapture console;
        // The same text twice tells the two destinations apart: a window lists it once, while the
        // console prints it both times, hence 0 or 2 console errors below.
        jpatcher_error_obtrusive(sub, nullptr, "cannot open file", nullptr, nullptr, nullptr);
        jpatcher_error_obtrusive(sub, nullptr, "cannot open file", nullptr, nullptr, nullptr);
        EXPECT_EQ(jpatcher_obtrusiveerror_count(patcher), c.onparent) << c.what;
        EXPECT_EQ(jpatcher_obtrusiveerror_count(sub), c.onsub) << c.what;
        const bool listed = c.onparent + c.onsub > 0;
        EXPECT_EQ(console.texts(CONSOLE_ERROR).size(), listed ? 0u : 2u) << c.what;
        // The window that lists it comes forward.
        FakeView *front = c.onsub ? sv->view : c.onparent ? pv->view : nullptr;
        if (front) {
            EXPECT_EQ(front->shown, 1) << c.what << ": a text already listed raises nothing";
        }
        // Both patchers live through the whole loop. Left in place, the record of the second case
        // would make the third find 1 on the parent instead of 0, and the fifth would raise no
        // window because its text was already listed.
        jpatcher_clearall_obtrusiveerrors(patcher);
        jpatcher_clearall_obtrusiveerrors(sub);
    }
}

TEST_F(PatcherShowing, ErrorMessagesMakeRecordsWithTheirLink)
{
    // Visible and framed, so the errors are listed on the patcher and can be read back as records.
    ViewOf view(patcher, 1, 1);
    object_method_parse(patcher, S("error"), "no such file: a.wav", nullptr);
    object_method_parse(patcher, S("errorwithlink"), "see the page https://example.org/help",
                        nullptr);
    // Repeats the first text after a different one: the comparison is with the records held, not
    // just the latest, so three messages leave two records.
    object_method_parse(patcher, S("error"), "no such file: a.wav", nullptr);
    ASSERT_EQ(jpatcher_obtrusiveerror_count(patcher), 2);
    EXPECT_EQ(first_error(patcher), "no such file: a.wav");
    const char *message = nullptr;
    char link[128] = "";
    // The last argument is the size of the link buffer; first_error asks for no link and passes 0.
    jpatcher_get_obtrusiveerror(patcher, 1, nullptr, &message, nullptr, nullptr, link, nullptr,
                                nullptr, sizeof link);
    // The link is split off the end and the space before it goes too, leaving "see the page" as
    // the text.
    EXPECT_STREQ(message, "see the page");
    EXPECT_STREQ(link, "https://example.org/help");
    // Clearing record 0 moves the later ones down: the message that was at index 1 is now read at
    // index 0.
    jpatcher_clear_obtrusiveerror(patcher, 0);
    EXPECT_EQ(first_error(patcher), "see the page");
    jpatcher_clearall_obtrusiveerrors(patcher);
}

TEST_F(PatcherShowing, GeometryAndLayoutAreTheFirstViewsWhileOneShows)
{
    const double stored[4] = {10, 20, 300, 200};
    atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, stored[i]);
    object_attr_setvalueof(patcher, S("rect"), 4, r);
    object_attr_setfloat(patcher, S("zoomfactor"), 1.5);
    {
        // The inner block sets how long the view lives. At its closing brace the view is unlinked,
        // and the reads after it are answered by the patcher alone.
        ViewOf view(patcher, 1, 1);
        const double shown[4] = {50, 60, 500, 400};
        // Written into the view's fields behind the patcher's back and different from the stored
        // values, so reading 50, 60, 500, 400 and a zoom of 2.0 proves that the answers come from
        // the view.
        std::copy(shown, shown + 4, view.view->rect);
        view.view->zoomfactor = 2.0;
        view.view->presentation = 1;
        EXPECT_EQ(object_attr_getfloat(patcher, S("zoomfactor")), 2.0);
        EXPECT_EQ(object_attr_getlong(patcher, S("presentation")), 1);
        double got[4] = {};
        ASSERT_EQ(object_attr_getdouble_array(patcher, S("rect"), 4, got), 4);
        EXPECT_EQ(std::vector<double>(got, got + 4), std::vector<double>(shown, shown + 4));
        // Set while it shows: the view moves, and the patcher keeps it.
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, 7.0 * (i + 1));
        // The four values are 7, 14, 21 and 28, so index 3 is 7.0 * 4 = 28.
        object_attr_setvalueof(patcher, S("rect"), 4, r);
        EXPECT_EQ(view.view->rect[3], 28.0);
    }
    double got[4] = {};
    object_attr_getdouble_array(patcher, S("rect"), 4, got);
    // The rectangle set through the patcher outlasts the view, so it is 28 and not the first 200.
    // The zoom is back to 1.5 and presentation to 0, because 2.0 and 1 were written only into the
    // view.
    EXPECT_EQ(got[3], 28.0);
    EXPECT_EQ(object_attr_getfloat(patcher, S("zoomfactor")), 1.5);
    EXPECT_EQ(object_attr_getlong(patcher, S("presentation")), 0);
}

// An associated object that names the patcher's windows.
struct Namer {
    object ob;
};
// The caller supplies the buffer, which must hold 512 bytes including the terminator.
void namer_title(Namer *, object *, char *out) { snprintf(out, 512, "%s", "Inside the namer"); }

TEST_F(PatcherShowing, TitlesAndTheNoticesOfSettings)
{
    // Declared before the view, so it is destroyed after it and a late notice still has a vector
    // to go to.
    std::vector<std::string> notices;
    ViewOf view(patcher, 1, 1);
    view.view->notices = &notices;
    object_attr_setsym(patcher, S("name"), S("synth.kivpat"));
    EXPECT_EQ(object_attr_getsym(patcher, S("fulltitle")), S("synth.kivpat")) << "no title";

    object_method_parse(patcher, S("title"), "Two words", nullptr);
    EXPECT_EQ(object_attr_getsym(patcher, S("title")), S("Two words"));
    EXPECT_EQ(object_attr_getsym(patcher, S("fulltitle")), S("Two words"));
    atom longtitle;
    // Longer than a title may be: of the 600 characters, 511 are kept.
    atom_setsym(&longtitle, S(std::string(600, 'x').c_str()));
    object_attr_setvalueof(patcher, S("title"), 1, &longtitle);
    EXPECT_EQ(std::string(object_attr_getsym(patcher, S("title"))->name).size(), 511u);

    static kivclass *namer = [] {
        kivclass *k = class_new("kivtest.namer", nullptr, nullptr, sizeof(Namer), nullptr, 0);
        class_addmethod(k, as_method(namer_title), "titleassoc", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    object *assoc = object_alloc(namer);
    object_method(patcher, S("setassoc"), assoc);
    // The associated object's title wins over the patcher's own, which is still the long one set
    // above.
    EXPECT_EQ(object_attr_getsym(patcher, S("fulltitle")), S("Inside the namer"));
    // Detached before it is freed, so the patcher does not go on asking a dead object for its
    // title.
    object_method(patcher, S("setassoc"), nullptr);
    object_free(assoc);

    // Drops whatever the settings above logged, so that the comparison covers just the four below.
    notices.clear();
    object_attr_setsym(patcher, S("toolbarid"), S("kivtest_bar"));
    object_attr_setsym(patcher, S("toolbarid"), S("kivtest_bar"));
    object_method_parse(patcher, S("editing_bgcolor"), "0.2 0.2 0.2", nullptr);
    // Old colours count from 0 to 255: 255 becomes 1.0 and 128 becomes 128 / 255 = 0.50196. Only
    // three numbers are given, and the alpha read back is 1.0. "brgb" sets the locked background,
    // "editing_bgcolor" the unlocked one, as their notices show.
    object_method_parse(patcher, S("brgb"), "255 128 0", nullptr);
    EXPECT_EQ(notices, (std::vector<std::string>{"toolbarid", "bgcolor", "locked_bgcolor"}))
        << "the same toolbar twice is one change";
    std::vector<double> bg(4);
    object_attr_getdouble_array(patcher, S("locked_bgcolor"), 4, bg.data());
    EXPECT_NEAR(bg[1], 0.50196, 1e-5);
    EXPECT_EQ(bg[0], 1.0);
    EXPECT_EQ(bg[3], 1.0);
}

TEST_F(PatcherShowing, OldFormatWindowWordsSetTheBoxFont)
{
    // Number 21 now names a face, and the old name maps to a new one; the cases below need both
    // entries.
    fontinfo_add(nullptr, 21, S("KivTest Face"));
    fontmap_add(S("KivTest Old"), S("KivTest New"));
    // With no "window setfont" the font number names the font.
    symbol *name = nullptr;
    // Passed in as well as out: with no font set on the patcher, the 9 comes back unchanged and so
    // does the font number.
    double size = 9;
    EXPECT_EQ(jpatcher_getboxfont(patcher, 21, &size, &name), 21);
    EXPECT_EQ(name, S("KivTest Face"));
    EXPECT_EQ(size, 9);

    struct Case {
        const char *setfont;
        const char *name;  // what a box of font number 21 gets
    };
    // A known face is used as it is, a mapped one under its new name, and an unknown one gives way
    // to the face of the box's own font number, 21. The size 12 is taken in all three, even when
    // the face is not.
    for (const Case &c :
         {Case{"\"KivTest Face\" 12", "KivTest Face"}, Case{"\"KivTest Old\" 12", "KivTest New"},
          Case{"\"No Such Face\" 12", "KivTest Face"}}) {
        object_method_parse(patcher, S("window"), (std::string("setfont ") + c.setfont).c_str(),
                            nullptr);
        // Reset before each call, so a result left over from the previous case can't pass for this
        // one. The returned font number is now 0 rather than 21, because the patcher's font was
        // applied.
        name = nullptr;
        size = 0;
        EXPECT_EQ(jpatcher_getboxfont(patcher, 21, &size, &name), 0) << c.setfont;
        EXPECT_EQ(name, S(c.name)) << c.setfont;
        EXPECT_EQ(size, fontinfo_getsize(12)) << c.setfont;
    }
    EXPECT_EQ(jpatcher_getshowtimecount(patcher), 0) << "the font is the patcher's own";

    // "nogrow" of an old-format patcher (made from a rectangle) hides its
    // bars now and waits for the window.
    atom r[4];
    // Makes the rectangle 0, 0, 100, 100.
    for (int i = 0; i < 4; i++)
        atom_setlong(r + i, i < 2 ? 0 : 100);
    object *old = (object *)object_new_typed(S("nobox"), S("jpatcher"), 4, r);
    ASSERT_NE(old, nullptr);
    // Both bars are switched on first, so the zeros read afterwards can only come from "nogrow".
    object_attr_setlong(old, S("toolbarvisible"), 1);
    object_attr_setlong(old, S("statusbarvisible"), 1);
    object_method_parse(old, S("window"), "flags nogrow", nullptr);
    EXPECT_EQ(object_attr_getlong(old, S("toolbarvisible")), 0);
    EXPECT_EQ(object_attr_getlong(old, S("statusbarvisible")), 0);
    EXPECT_EQ(jpatcher_getshowtimecount(old), 1);
    object_free(old);
}

TEST_F(PatcherShowing, ASubPatcherShownInItsBoxOffersACopyAndANewView)
{
    // The brackets around the name are left out of the menu texts, which say "voice".
    object_attr_setsym(sub, S("name"), S("[voice]"));
    long count = 0;
    char **texts = nullptr;
    object_method(sub, S("contextmenu"), &count, &texts);
    EXPECT_EQ(count, 0) << "not shown in its box";

    ViewOf inbox(sub, 1, 0);
    // The view is visible but has no frame, and its owner is the box that holds the sub-patcher:
    // this is what being shown in its box looks like to the patcher.
    inbox.view->owner = holder;
    object_method(sub, S("contextmenu"), &count, &texts);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(texts[0], "New Patcher With Contents of voice");
    EXPECT_STREQ(texts[1], "New View of voice");
    // The caller owns the texts and the array holding them. The texts go first, since the array
    // has the only pointers to them.
    for (long i = 0; i < count; i++)
        sysmem_freeptr(texts[i]);
    sysmem_freeptr(texts);

    // The run-only program offers neither.
    kiv_setrunonly(1);
    runonly_patcher_init();
    // Put back to 0, as the previous call left 2.
    count = 0;
    object_method(sub, S("contextmenu"), &count, &texts);
    EXPECT_EQ(count, 0);
    // The switch is global, so it is restored both for the call below and for later tests.
    kiv_setrunonly(0);

    // Without a display the new view has no window to open in.
    long item = 2;
    // With no place for the texts, the same message carries out an item instead of listing them.
    // Items count from 1, so 2 is "New View of voice". The count of views stays at 1, the one
    // linked above.
    object_method(sub, S("contextmenu"), &item, nullptr);
    EXPECT_EQ(jpatcher_getnumviews(sub), 1);
}

TEST(PatcherFiles, AMovedFileIsFoundAgainOnTheSearchPath)
{
    register_test_boxes();
    TempTree tree;
    tree.file("moved/doc.kivpat", R"({"patcher":{"boxes":[]}})");
    path_addpath(tree.id("moved"), 0, 0);
    object *p = jpatcher_new_fromdictionary(nullptr);
    // An empty folder that is not on the search path: the patcher is told its file is here, but
    // the file exists only in "moved".
    tree.dir("old");
    const short old = tree.id("old");
    jpatcher_filename(p, "doc.kivpat", old);
    // The answer is 1 when the file turned up in another folder, and the patcher's "vol" is then
    // changed to that folder.
    EXPECT_EQ(jpatcher_resolvepath(p, old), 1);
    EXPECT_EQ(object_attr_getlong(p, S("vol")), tree.id("moved"));
    EXPECT_EQ(jpatcher_resolvepath(p, tree.id("moved")), 0) << "where it was";
    // A name found in no folder also answers 0, and "vol" stays as it was, so 0 alone does not say
    // that the file exists.
    jpatcher_filename(p, "nowhere.kivpat", old);
    EXPECT_EQ(jpatcher_resolvepath(p, old), 0);
    EXPECT_EQ(object_attr_getlong(p, S("vol")), old);
    object_free(p);
    // The search path is shared by the whole process; left there, the folder would be searched by
    // later tests too.
    path_removefromlist(&g_path_pathlist_search, tree.id("moved"));
}

// A snippet file read without snippet information gets one holding its
// name and is a snippet from then on; information a document carries is
// kept and fills in the tags the document lacks; other documents have none.
TEST(PatcherFiles, SnippetFilesCarrySnippetInformation)
{
    register_test_boxes();
    // Ties the extension to the file type: this is how "drums.kivsnip" comes to be read as a
    // snippet.
    fileformat_add(S(".kivsnip"), S("mSnp"), 0, S("Kiv snippet"), S("snippetfile"));
    TempTree tree;
    tree.file("drums.kivsnip", R"({"patcher":{"boxes":[]}})");
    tree.file("plain.kivpat", R"({"patcher":{"boxes":[]}})");
    // An ordinary extension on purpose: only the information inside marks this document as a
    // snippet.
    tree.file("tagged.kivpat",
              R"({"patcher":{"boxes":[],"snippetinfo":{"name":"groove","tags":"beat"}}})");
    auto info = [](object *p) { return (t_dictionary *)object_method(p, S("getsnippetinfo")); };
    // A value may be held as a string or as a symbol, so both are tried in that order. A null
    // dictionary or a missing key gives "(none)", which lets the callers compare without testing
    // first.
    auto text = [](t_dictionary *d, const char *key) {
        symbol *s = nullptr;
        const char *t = nullptr;
        if (d && dictionary_getstring(d, S(key), &t) == 0 && t)
            return std::string(t);
        return d && dictionary_getsym(d, S(key), &s) == 0 && s ? std::string(s->name)
                                                               : std::string("(none)");
    };

    object *snippet = fileload("drums.kivsnip", tree.id());
    ASSERT_NE(snippet, nullptr);
    ASSERT_NE(info(snippet), nullptr);
    // The name is the file's without its extension.
    EXPECT_EQ(text(info(snippet), "name"), "drums");
    EXPECT_EQ(jpatcher_getfiletype(snippet), S("mSnp"));
    EXPECT_EQ(object_attr_getsym(snippet, S("filetype")), S("mSnp"));
    EXPECT_NE(kivtest::write_document(snippet).find("\"snippetinfo\""), std::string::npos);

    object *plain = fileload("plain.kivpat", tree.id());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(info(plain), nullptr);
    EXPECT_EQ(jpatcher_getfiletype(plain), S("JSON"));
    EXPECT_EQ(object_attr_getsym(plain, S("filetype")), S("JSON"));
    EXPECT_EQ(kivtest::write_document(plain).find("snippetinfo"), std::string::npos);

    object *tagged = fileload("tagged.kivpat", tree.id());
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(text(info(tagged), "tags"), "beat");
    // The type follows the information carried and not the extension, which is the same as that of
    // "plain.kivpat".
    EXPECT_EQ(jpatcher_getfiletype(tagged), S("mSnp"));
    t_dictionary *written = dictionary_new();
    jpatcher_appendtodictionary(tagged, written);
    object *P = nullptr;
    ASSERT_EQ(dictionary_getdictionary(written, S("patcher"), &P), 0);
    // The file has its tags only inside "snippetinfo"; here they are read from the patcher's own
    // dictionary, one level up.
    EXPECT_EQ(text((t_dictionary *)P, "tags"), "beat");
    // The patcher dictionary P belongs to "written" and goes with it, so it is not freed by
    // itself.
    object_free(written);

    object_free(tagged);
    object_free(plain);
    object_free(snippet);
}

}  // namespace
