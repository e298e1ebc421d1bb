// A label cell's editing played through the probe: the modal text editor its
// button opens (a stand-in headless, the shell's window under a display),
// the view's record of the cell being edited and the text commands that
// follow it, the client's say on whether a double click edits, text typed
// and not confirmed when the cell goes, texts as long as the client says,
// and the arrows of a size menu over light and dark rows; a check box's
// change and the click it reports, the menu cell's look and font menu, and
// the drag a row makes of its object.

#include "../../../jpatcherlib/dataview/jdataview_internal.h"
#include "cell_support.h"
#include "jpatcherlib/display_support.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/jdrag.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "probes/probes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client {
    object ob;
    char modal;
};
std::vector<std::string> g_heard;
long g_textlength = -1;  // the answer to "getcelltextlength"; -1: no answer
bool g_editable = true;

void client_component(Client *, symbol *col, void *, long *kind, long *options, symbol **)
{
    *kind = JCOLUMN_COMPONENT_TEXTEDITOR;
    if (col == S("long"))
        *options = 0x8 | 0x40;  // an "edit" button that opens the editor
    else if (col == S("size"))
        *options = 0x800;
    else if (col == S("sizeoff"))
        *options = 0x800 | 0x1000;
    else if (col == S("menu"))
        *kind = JCOLUMN_COMPONENT_MENU;
    else if (col == S("font")) {
        *kind = JCOLUMN_COMPONENT_MENU;
        *options = 0x2 | 0x20;  // the font menu, with "Clear"
    }
}
// The text is as long as the length the client tells, when it tells one.
void client_getcelltext(Client *, symbol *col, void *, char *text, long maxlen)
{
    g_heard.push_back("text size " + std::to_string(maxlen));
    if (col == S("long") && g_textlength > 0) {
        const long n = std::min(g_textlength, maxlen - 1);
        std::memset(text, 'x', (size_t)n);
        text[n] = 0;
        return;
    }
    std::snprintf(text, (size_t)maxlen, "a b");
}
void client_getcelltextlength(Client *, symbol *, void *, long *length)
{
    *length = g_textlength >= 0 ? g_textlength : 3;  // "a b"
}
void client_getcelldescription(Client *, symbol *col, void *, char *text, long maxlen)
{
    std::snprintf(text, (size_t)maxlen, "Edit %s", col->name);
}
void *client_getcelleditable(Client *, symbol *, void *) { return (void *)(intptr_t)g_editable; }
void client_value(Client *, symbol *, void *, long argc, atom *argv)
{
    char *text = nullptr;
    long len = 0;
    atom_gettext(argc, argv, &len, &text, 0);
    g_heard.push_back(std::string("value ") + (text ? text : ""));
    sysmem_freeptr(text);
}
void client_getcellvalue(Client *, symbol *col, void *, long *argc, atom *argv)
{
    atom_setsym(argv, S(col == S("font") ? "Kivtest Sans" : "Hz"));
    *argc = 1;
}
object *g_rowobject = nullptr;  // what "getrowobject" answers
long g_candrag = -1;            // what its "candrag" answers; -1: it has none
void *client_getrowobject(Client *, void *) { return g_rowobject; }
void *dragrow_candrag(object *) { return (void *)(intptr_t)g_candrag; }
object *new_dragrow(bool withCandrag)
{
    using kivtest::as_method;
    static kivclass *plain = kivtest::nobox_class("dvtest.dragrow", sizeof(object), {});
    static kivclass *asking = kivtest::nobox_class("dvtest.dragrow.asking", sizeof(object),
                                                   {{"candrag", as_method(dragrow_candrag)}});
    return object_alloc(withCandrag ? asking : plain);
}
void client_begin(Client *, symbol *, void *) { g_heard.push_back("begin"); }
void client_selected(Client *, symbol *col, void *)
{
    g_heard.push_back(std::string("selected ") + col->name);
}
void client_end(Client *, symbol *, void *) { g_heard.push_back("end"); }

object *new_client()
{
    using kivtest::as_method;
    static kivclass *c = [] {
        kivclass *k =
            kivtest::nobox_class("dvtest.labelclient", sizeof(Client),
                                 {{"component", as_method(client_component)},
                                  {"getcelltext", as_method(client_getcelltext)},
                                  {"getcelltextlength", as_method(client_getcelltextlength)},
                                  {"getcelldescription", as_method(client_getcelldescription)},
                                  {"getcelleditable", as_method(client_getcelleditable)},
                                  {"value", as_method(client_value)},
                                  {"getcellvalue", as_method(client_getcellvalue)},
                                  {"begin", as_method(client_begin)},
                                  {"getrowobject", as_method(client_getrowobject)},
                                  {"selected", as_method(client_selected)},
                                  {"end", as_method(client_end)}});
        class_addattr(k, (object *)attr_offset_new("modal", gensym("char"), 0, nullptr, nullptr,
                                                   (long)offsetof(Client, modal)));
        return k;
    }();
    return object_alloc(c);
}

struct CellEditing : ::testing::Test {
    object *client = new_client();
    t_jdataview *dv = jdataview_new();
    void *row = (void *)1;
    CellEditing()
    {
        g_heard.clear();
        g_textlength = -1;
        g_editable = true;
        jdataview_setclient(dv, client);
        for (const char *name : {"long", "plain", "size", "sizeoff", "menu", "font"}) {
            t_jcolumn *c = jdataview_addcolumn(dv, S(name), nullptr);
            jcolumn_setrowcomponentmsg(c, S("component"));
            jcolumn_setvaluemsg(c, S("value"), S("begin"), S("end"));
        }
        t_jcolumn *check = jdataview_addcolumn(dv, S("check"), nullptr);
        jcolumn_setcheckbox(check, S("value"));
        jcolumn_setvaluemsg(check, S("value"), S("begin"), S("end"));
        jdataview_addrow(dv, row);
    }
    ~CellEditing() override
    {
        object_free(dv);
        object_free(client);
        sched_dequeue();
    }
    std::string probe(const char *column, const std::string &step)
    {
        std::vector<char> out(8192);
        long n = jdataview_cellprobe(dv, S(column), row, ("edit:" + step).c_str(), out.data(),
                                     (long)out.size());
        return n < 0 ? "(refused)" : out.data();
    }
    // What the client heard of values, without the text requests.
    std::vector<std::string> changes() const
    {
        std::vector<std::string> out;
        for (const auto &h : g_heard)
            if (h.rfind("text size", 0) != 0)
                out.push_back(h);
        return out;
    }
};

// The button opens the editor with the label's text and the cell's
// description as its caption while the client is modal; a confirmed text
// is written as if typed, a cancelled one changes nothing.
TEST_F(CellEditing, EditButtonOpensTheModalEditorAndWritesWhatItConfirms)
{
    EXPECT_EQ(probe("long", "window ok 7 8 9"),
              "caption=Edit long text=a b modal=1 after modal=0 label=7 8 9");
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 7 8 9", "end"}));
    g_heard.clear();
    EXPECT_EQ(probe("long", "window cancel"),
              "caption=Edit long text=a b modal=1 after modal=0 label=a b");
    EXPECT_TRUE(changes().empty());
}

// The view records the cell while its editor is up; a double click opens
// the editor only where the client lets the cell be edited.
TEST_F(CellEditing, TheViewRecordsTheEditCellAndTheClientDecidesOnDoubleClicks)
{
    EXPECT_EQ(probe("plain", "record"), "open=1 recorded=1 closed recorded=0");
    EXPECT_EQ(probe("plain", "doubleclick"), "open=1");
    g_editable = false;
    EXPECT_EQ(probe("plain", "doubleclick"), "open=0");
}

// A cell that goes while its editor holds an unconfirmed text writes that
// text between a begin and an end, and leaves no edit cell recorded.
TEST_F(CellEditing, ACellThatGoesWritesTheTextTypedInItsEditor)
{
    EXPECT_EQ(probe("plain", "destroy 5 6"), "recorded=0");
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 5 6", "end"}));
    g_heard.clear();
    EXPECT_EQ(probe("plain", "destroy a b"), "recorded=0");
    EXPECT_EQ(changes(), std::vector<std::string>()) << "the text as it was is no edit";
}

// A client that tells a text's length gets a buffer of that length and one
// more, and the label shows all of it; one that tells 0 is not asked for a
// text at all.
TEST_F(CellEditing, TheTextBufferIsAsLongAsTheClientSays)
{
    g_textlength = 5000;
    EXPECT_EQ(probe("long", "long"), "5000");
    EXPECT_EQ(g_heard.back(), "text size 5001");
    g_heard.clear();
    g_textlength = 0;
    EXPECT_EQ(probe("long", "long"), "0");
    EXPECT_TRUE(g_heard.empty());
}

// The size menu's arrows are scaled to the cell's height and stand out from
// the row: black on a white row, white on a black one, half opaque when the
// cell is disabled.
TEST_F(CellEditing, SizeMenuArrowsScaleWithTheCellAndStayVisibleOnItsRow)
{
    const t_jrgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    struct Case {
        t_jrgba rows;
        const char *column;
        const char *at;  // height, then a point
        int grey;        // of an opaque pixel
    } cases[] = {
        {white, "size", "18 8 6", 0},       // inside the upper arrow
        {white, "size", "18 8 12", 0},      // inside the lower arrow
        {white, "size", "18 8 9", 255},     // between them
        {black, "size", "18 8 6", 255},     // white on a dark row
        {white, "sizeoff", "18 8 6", 127},  // half opaque when disabled
        {white, "size", "36 10 9", 0},      // the taller cell's arrow
        {white, "size", "18 10 9", 255},    // where the short one has none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.at);
        t_jrgba rows = c.rows;
        jdataview_setrowcolor1(dv, &rows);
        jdataview_setrowcolor2(dv, &rows);
        unsigned a = 0, r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(probe(c.column, std::string("arrows ") + c.at).c_str(),
                              "%2x%2x%2x%2x", &a, &r, &g, &b),
                  4);
        EXPECT_EQ(a, 255u);
        EXPECT_NEAR((int)r, c.grey, 2);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
    }
}

// A menu cell shows its arrows at the left and its value right of them.
TEST_F(CellEditing, MenuCellsShowTheirArrowsLeftOfTheirValue)
{
    t_jrgba white{1, 1, 1, 1};
    jdataview_setrowcolor1(dv, &white);
    char out[64] = "";
    auto at = [&](const char *where) {
        EXPECT_GE(jdataview_cellprobe(dv, S("menu"), row,
                                      (std::string("paint:cell ") + where).c_str(), out,
                                      sizeof out),
                  0);
        return std::string(out);
    };
    EXPECT_EQ(at("18 8 6"), "FF000000") << "the upper arrow";
    EXPECT_EQ(at("18 8 12"), "FF000000") << "the lower arrow";
    EXPECT_EQ(at("18 112 6"), "FFFFFFFF") << "nothing at the right edge";
}

// The font menu lists the cell's font among the recent ones, ticked and
// opening over the cell, offers it to the favourites, and writes the font
// chosen, or the empty name for "Clear", between a begin and an end.
TEST_F(CellEditing, FontMenuListsTheRecentFontsAndWritesTheChoice)
{
    char out[1024] = "";
    auto menu = [&](int answer) {
        EXPECT_GE(jdataview_cellprobe(dv, S("font"), row,
                                      ("paint:cellmenu " + std::to_string(answer)).c_str(), out,
                                      sizeof out),
                  0);
        return std::string(out);
    };
    const std::string offered = menu(0);
    EXPECT_NE(offered.find("/1,1:Show Fonts,2:Clear,-,[Recently Used:],"), std::string::npos)
        << offered;
    EXPECT_NE(offered.find(":Kivtest Sans*"), std::string::npos) << offered;
    EXPECT_NE(offered.find("2000:Add Kivtest Sans to Favorites"), std::string::npos) << offered;
    EXPECT_TRUE(changes().empty()) << "dismissed";
    // The ticked position counts the items and the separator above it.
    const int ticked = std::atoi(offered.c_str());
    const size_t id = offered.find(":Kivtest Sans*");
    const int itemId = std::atoi(offered.c_str() + offered.rfind(',', id) + 1);
    EXPECT_EQ(ticked, itemId + 1);

    menu(itemId);
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value \"Kivtest Sans\"", "end"}));
    g_heard.clear();
    menu(2);
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value ", "end"})) << "the empty name";
}

// A row drags its object when the model lets rows be dragged and the object
// does not refuse; a row without an object drags nothing.
TEST_F(CellEditing, RowsDragTheirObjectUnlessItRefuses)
{
    object *plain = new_dragrow(false), *asking = new_dragrow(true);
    struct Case {
        bool enabled;
        object *o;
        long candrag;
        bool drags;
    } cases[] = {
        {true, plain, -1, true},  {false, plain, -1, false},  {true, asking, 1, true},
        {true, asking, 0, false}, {true, nullptr, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.candrag));
        jdataview_setdragenabled(dv, c.enabled);
        g_rowobject = c.o;
        g_candrag = c.candrag;
        char out[256] = "";
        ASSERT_GE(jdataview_cellprobe(dv, S("plain"), row, "paint:dragrows", out, sizeof out), 0);
        if (!c.drags) {
            EXPECT_STREQ(out, "(none)");
            continue;
        }
        t_jdrag *drag = jdrag_fromstring(out);
        ASSERT_NE(drag, nullptr) << out;
        EXPECT_EQ(jdrag_itemcount(drag), 1);
        EXPECT_EQ(jdrag_getobject(drag, 0), c.o);
    }
    g_rowobject = nullptr;
    object_free(plain);
    object_free(asking);
}

// Autosizing a column fits its widest text, never below 40; a column that
// is not autosized keeps its width, or 100 without one.
TEST_F(CellEditing, AutosizedColumnsFitTheirWidestText)
{
    auto width = [&](const char *column, const char *step = "paint:autosize") {
        char out[32] = "";
        EXPECT_GE(jdataview_cellprobe(dv, S(column), row, step, out, sizeof out), 0);
        return std::atoi(out);
    };
    t_jcolumn *plain = jdataview_getnamedcolumn(dv, S("plain"));
    t_jcolumn *longer = jdataview_getnamedcolumn(dv, S("long"));
    jcolumn_setautosize(plain, 1);
    jcolumn_setautosize(longer, 1);
    g_textlength = 60;  // "long" shows 60 characters, "plain" shows "a b"
    EXPECT_EQ(width("plain"), 40);
    EXPECT_GT(width("long"), 200);
    jcolumn_setautosize(plain, 0);
    jcolumn_setwidth(plain, 70);
    EXPECT_EQ(width("plain"), 70);

    // Shown in a zoomed patcher view, both kinds grow with the zoom.
    EXPECT_EQ(width("plain", "zoom 1.5:paint:autosize"), 105);
    jcolumn_setautosize(plain, 1);
    EXPECT_EQ(width("plain", "zoom 2:paint:autosize"), 80);
}

// Return on a check box toggles it as a click does: the change between a
// begin and an end, then the click, which the client hears as "selected".
TEST_F(CellEditing, CheckBoxWritesItsChangeThenReportsTheClick)
{
    char out[64] = "";
    ASSERT_GE(jdataview_cellprobe(dv, S("check"), row, "paint:checkreturn", out, sizeof out), 0);
    EXPECT_STREQ(out, "used on");
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 1", "end", "selected check"}));
}

// Under a display: the button opens the shell's own editor window, where
// what is typed and confirmed becomes the label's text; with the editor of
// the label open and focused the text commands reach it, and a focused
// editor outside the view is not theirs.
void type_into_editor(std::vector<const char *> *keys)
{
    jwind_modal_writeimage(kivtest::shot("labelcell_editor.png").c_str());
    for (const char *k : *keys)
        EXPECT_EQ(jwind_modal_keypress(k, 0), 0) << k;
}

TEST_F(CellEditing, UnderADisplayTheShellsEditorAndTheTextCommandsReachTheCell)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    std::vector<const char *> keys{"4", "2", " ", "return"};
    t_clock *clock = clock_new(&keys, kivtest::as_method(type_into_editor));
    clock_fdelay(clock, 100);
    EXPECT_EQ(probe("long", "window"), "label=42 a b");
    object_free(clock);
    EXPECT_EQ(changes(), (std::vector<std::string>{"begin", "value 42 a b", "end"}));
    EXPECT_EQ(object_attr_getlong(client, S("modal")), 0);

    EXPECT_EQ(probe("plain", "commands"),
              "focused=1 selected=1 cleared= outside focused=1 selected=0 kept=other");
    kivapplication_free();
}

}  // namespace
