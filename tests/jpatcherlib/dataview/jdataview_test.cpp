// The data-view model with a fake client and spy views: its defaults, the
// replay a new view gets, the notifications of rows, columns and setters,
// redraws coalesced across threads, unknown rows, selections across
// sections, freeing during a change, sorting, type-ahead, row text and the
// column layout.

#include "../../../jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Rows are opaque pointers to the model, so small numbers serve as row identities and are never
// dereferenced.
void *R(intptr_t n) { return (void *)n; }

// ---- A view that records what it is told ----

struct SpyView : DataViewSink {
    object *pv;
    std::vector<std::string> heard;
    std::vector<SectionRow> selection;
    std::vector<HeaderColumn> header;
    bool freed = false;
    explicit SpyView(object *p) : pv(p) {}
    object *getPatcherView() override { return pv; }
    void handleNotification(t_jdataview *, symbol *name, void *data) override
    {
        std::string line = name->name;
        // Only for these three names is data read as a cell description; for others it is left
        // alone and just the name is recorded. The row is an index and the column an id, so
        // "rowchanged 0 -1" is the first row with no single column.
        if (name == S("rowchanged") || name == S("1cellchanged") || name == S("selectcell")) {
            auto *d = (t_celldesc *)data;
            line += " " + std::to_string(d->row) + " " + std::to_string(d->column);
        }
        heard.push_back(line);
    }
    std::vector<SectionRow> getSelection() override { return selection; }
    void selectNone() override { selection.clear(); }
    std::vector<HeaderColumn> getHeaderColumns() override { return header; }
    void modelFreed() override { freed = true; }
    // Hands over the recorded lines and leaves the record empty, so the next check sees only what
    // came after this call.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }
};

std::vector<SpyView *> g_spies;
// The model's view maker for these tests. The patcher view is not known here, so it starts null
// and addView fills it in.
DataViewSink *make_spy(t_jdataview *) { return new SpyView(nullptr); }

// ---- A client answering from tables ----

struct Client {
    object ob;
};
// Cell texts are keyed by column name and row number, while the numbers below are keyed by row
// alone and so are the same for every column.
std::map<std::pair<std::string, intptr_t>, std::string> g_text;
std::map<intptr_t, double> g_numbers;
std::vector<std::string> g_calls;

void client_getcelltext(Client *, symbol *col, void *row, char *text, long maxlen)
{
    auto it = g_text.find({col->name, (intptr_t)row});
    // A cell missing from the table answers an empty text. snprintf cuts a long one to maxlen and
    // still ends it with a terminator.
    snprintf(text, (size_t)maxlen, "%s", it == g_text.end() ? "" : it->second.c_str());
}
void client_getcellvalue(Client *, symbol *, void *row, long *argc, atom *argv)
{
    // The map's operator[] adds a missing row with the value 0, so a row without a number answers
    // 0.
    atom_setfloat(argv, g_numbers[(intptr_t)row]);
    *argc = 1;
}
// Writes lines such as "begin v 5": the message, the column name and the row's number. One shared
// log keeps the order between different messages.
void client_record(const char *what, symbol *col, void *row)
{
    g_calls.push_back(std::string(what) + " " + col->name + " " + std::to_string((intptr_t)row));
}
void client_begin(Client *, symbol *col, void *row) { client_record("begin", col, row); }
void client_end(Client *, symbol *col, void *row) { client_record("end", col, row); }
void client_selected(Client *, symbol *col, void *row) { client_record("selected", col, row); }
void client_doubleclick(Client *, symbol *col, void *row)
{
    client_record("doubleclick", col, row);
}
// The indent level is the method's answer: row n sits at level n - 1.
void *client_indentlevel(Client *, symbol *, void *row)
{
    // Logged without column or row, because the indent test only counts how often the client is
    // asked.
    g_calls.push_back("indentlevel");
    return (void *)((intptr_t)row - 1);
}

object *new_client()
{
    // Registered once per process; every later fixture allocates from the same class.
    static kivclass *c = [] {
        kivclass *k = class_new("dvtest.client", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        auto add = [k](auto f, const char *name) {
            class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f)), name,
                            ATOM_CANT, 0);
        };
        // These names are the messages the client answers. "begin" and "end" are reached only
        // after a column is given them with jcolumn_setvaluemsg, so the spelling must agree there.
        add(client_getcelltext, "getcelltext");
        add(client_getcellvalue, "getcellvalue");
        add(client_begin, "begin");
        add(client_end, "end");
        add(client_selected, "selected");
        add(client_doubleclick, "doubleclick");
        add(client_indentlevel, "getcellindentlevel");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

// Members are initialised in the order they stand: the spy maker is installed before the model
// exists, and the previous maker is kept in old so that the destructor can put it back.
struct Fixture : ::testing::Test {
    DataViewMaker old = jdataview_setviewmaker(make_spy);
    object *client = new_client();
    t_jdataview *dv = jdataview_new();
    std::vector<std::unique_ptr<SpyView>> views;

    Fixture()
    {
        // The tables are globals shared by all tests of this file, so each test starts by emptying
        // them.
        g_text.clear();
        g_numbers.clear();
        g_calls.clear();
        jdataview_setclient(dv, client);
    }
    ~Fixture() override
    {
        // A test that frees the model itself sets dv to null, which keeps it from being freed
        // twice.
        if (dv)
            object_free(dv);
        object_free(client);
        jdataview_setviewmaker(old);
        // Runs what is still queued, so that a redraw deferred in one test does not turn up in the
        // next.
        sched_dequeue();
    }
    // jdataview_patchervis makes the view through the installed maker and appends it, so the last
    // entry is the new one, and the cast holds only while make_spy is the maker. The fixture owns
    // the view: members are destroyed after the destructor's body, so the spies are still alive
    // when the model is freed. The replay is already recorded on return, so most tests call take()
    // first.
    SpyView *addView(object *pv = nullptr)
    {
        jdataview_patchervis(dv, pv, nullptr);
        auto *v = static_cast<SpyView *>(dv->views->back());
        v->pv = pv;
        views.emplace_back(v);
        return v;
    }
};

using DataView = Fixture;

TEST_F(DataView, NewModelHasOneHiddenDefaultSectionAndTheDefaults)
{
    ASSERT_EQ(jdataview_numsections(dv), 1);
    t_jdataview_section *s = jdataview_defaultsection(dv);
    EXPECT_STREQ(jdataview_section_getname(dv, s)->name, "default");
    EXPECT_EQ(jdataview_section_isopen(dv, s), 1);
    EXPECT_EQ(jdataview_section_headervisible(dv, s), 0);
    EXPECT_EQ(jdataview_getnumcolumns(dv), 0);
    EXPECT_EQ(jdataview_getheight(dv), 18);
    EXPECT_EQ(jdataview_getcolumnheaderheight(dv), 22.);
    EXPECT_EQ(jdataview_getfontsize(dv), 14.);
    EXPECT_EQ(jdataview_getkeyfocusable(dv), 1);
    EXPECT_EQ(jdataview_getdrawgrid(dv), 1);
    t_jrgba c{};
    EXPECT_EQ(jdataview_getbordercolor(dv, &c), 0);
    // Two different values, so that top and bottom being swapped would show.
    jdataview_setrowinset(dv, 3, 5);
    long top = 0, bottom = 0;
    jdataview_getrowinset(dv, &top, &bottom);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(bottom, 5);
    // Views-only operations answer nothing without a view.
    EXPECT_EQ(jdataview_getallrows(dv), nullptr);
    EXPECT_EQ(jdataview_getsortcolumn(dv), 0);
    double a;
    EXPECT_EQ(jdataview_getvertscrollvalues(dv, &a, &a, &a, &a), -1);
}

TEST_F(DataView, ANewViewHearsTheReplayAndThePendingSortOnce)
{
    t_jcolumn *c = jdataview_addcolumn(dv, S("name"), nullptr);
    jdataview_setusecharheightfont(dv, 1);
    // There is no view to sort yet, so the request is kept. It ends the first view's replay as
    // "sortcolumn" and is then used up, which is why the second view's replay stops at
    // "borderchanged".
    jdataview_sortcolumn(dv, S("name"), 0);
    SpyView *first = addView();
    EXPECT_EQ(first->take(),
              (std::vector<std::string>{"usecharheight", "rowheightchanged", "fontnamechanged",
                                        "fontsizechanged", "canselectchanged", "update",
                                        "keyfocuschanged", "borderchanged", "sortcolumn"}));
    EXPECT_EQ(jcolumn_getsortdirection(c), 0);
    SpyView *second = addView();
    EXPECT_EQ(second->take().back(), "borderchanged");
}

TEST_F(DataView, ChangesNotifyEveryViewInOrder)
{
    SpyView *a = addView(), *b = addView();
    a->take();
    b->take();
    jdataview_addrow(dv, R(1));
    jdataview_deleterow(dv, R(99));  // not held: still announced
    t_jcolumn *c = jdataview_addcolumn_hidden(dv, S("x"), nullptr);
    jcolumn_setwidth(c, 50);  // unchanged: silent
    jcolumn_setwidth(c, 80);
    jdataview_setheight(dv, 20);
    jdataview_setinset(dv, 4);  // no notification
    // Seven calls, five notifications: the width set to what it already was and the inset are the
    // silent ones. Both views must hear the same list in the same order.
    const std::vector<std::string> expected = {"numrowschanged", "numrowschanged",
                                               "columnadded_hidden", "columnwidthchanged",
                                               "rowheightchanged"};
    EXPECT_EQ(a->take(), expected);
    EXPECT_EQ(b->take(), expected);
    EXPECT_EQ(jcolumn_getvisible(c), 0);
}

TEST_F(DataView, RowsAcrossSectionsAndClear)
{
    // A view is needed here, because jdataview_getallrows answers null without one.
    addView();
    t_jdataview_section *one = jdataview_newsection(dv, "one", nullptr, nullptr, 1, 1);
    t_jdataview_section *two = jdataview_newsection(dv, "two", nullptr, nullptr, 1, 1);
    void *r1[] = {R(1), R(2)}, *r2[] = {R(3), R(4)};
    jdataview_addrowstosection(dv, one, 2, r1);
    jdataview_addrowstosection(dv, two, 2, r2);
    EXPECT_EQ(jdataview_getnumrows(dv), 4);
    t_jdataview_section *s = nullptr;
    // The index counts within the row's own section: row 4 is the second row of section two, so it
    // is 1 and not 3. The section comes back through the last argument.
    EXPECT_EQ(jdataview_row2id(dv, R(4), &s), 1);
    EXPECT_EQ(s, two);
    void **all = jdataview_getallrows(dv);
    ASSERT_NE(all, nullptr);
    // Five entries are read for four rows, since the array ends with a null. Rows come section by
    // section in the order the sections were made, and the array is the caller's to free.
    EXPECT_EQ(std::vector<void *>(all, all + 5),
              (std::vector<void *>{R(1), R(2), R(3), R(4), nullptr}));
    sysmem_freeptr(all);
    // Clearing takes the added sections away along with the rows, so the pointers one and two are
    // not used after this; the default section is fetched again.
    jdataview_clear(dv);
    EXPECT_EQ(jdataview_numsections(dv), 1);
    EXPECT_EQ(jdataview_getnumrows(dv), 0);
    EXPECT_STREQ(jdataview_section_getname(dv, jdataview_defaultsection(dv))->name, "default");
}

// A row no section holds reads as index 0 of the first section, which
// gives another row back; redraw and show do nothing with it, and selecting
// it changes no view but tells the client, whose row it is.
TEST_F(DataView, UnknownRowsReadAsTheFirstRowAndDoNothing)
{
    jdataview_addcolumn(dv, S("c"), nullptr);
    jdataview_addrow(dv, R(1));
    SpyView *v = addView();
    v->take();
    t_jdataview_section *s = nullptr;
    // An index of 0 does not tell a first row from an unknown one. Mapping it back does: it gives
    // row 1, which is not the 42 asked for.
    EXPECT_EQ(jdataview_row2id(dv, R(42), &s), 0);
    EXPECT_EQ(s, jdataview_defaultsection(dv));
    EXPECT_EQ(jdataview_id2row(dv, s, 0), R(1));
    jdataview_redrawrow(dv, R(42));
    jdataview_redrawcell(dv, S("c"), R(42));
    jdataview_selectcell(dv, S("c"), R(42));
    // Redraws are deferred, so the queue is run before checking that the view heard nothing;
    // otherwise the check could pass too early.
    sched_dequeue();
    EXPECT_TRUE(v->take().empty());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"selected c 42"}));
}

// Selecting a held row tells every view the cell and then the client.
TEST_F(DataView, SelectingACellTellsTheViewsThenTheClient)
{
    jdataview_addcolumn(dv, S("a"), nullptr);
    t_jcolumn *b = jdataview_addcolumn(dv, S("b"), nullptr);
    jdataview_addrow(dv, R(1));
    jdataview_addrow(dv, R(2));
    SpyView *v = addView();
    v->take();
    jdataview_selectcell(dv, S("b"), R(2));
    // The view is told positions, the client identities: row R 2 is index 1 and column "b" its id
    // for the view, while the client hears the name and the row itself.
    EXPECT_EQ(v->take(), (std::vector<std::string>{"selectcell 1 " + std::to_string(b->id)}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"selected b 2"}));
    jdataview_doubleclick(dv, S("b"), R(2));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"selected b 2", "doubleclick b 2"}));
}

// The indent in pixels is the client's answered level times the column's
// spacing; a column without spacing never asks.
TEST_F(DataView, CellIndentIsTheClientsLevelTimesTheSpacing)
{
    t_jcolumn *c = jdataview_addcolumn(dv, S("c"), nullptr);
    struct Case {
        double spacing;
        intptr_t row;
        long indent;
    };
    // With spacing 10, row 4 has level 3 and so indent 30; with 7.5, row 3 has level 2 and indent
    // 15.
    const Case cases[] = {{0., 3, 0}, {10., 1, 0}, {10., 2, 10}, {10., 4, 30}, {7.5, 3, 15}};
    for (const Case &k : cases) {
        jcolumn_setindentspacing(c, k.spacing);
        EXPECT_EQ(jdataview_getcellindent(dv, S("c"), R(k.row)), k.indent)
            << k.spacing << " " << k.row;
    }
    // Five cases but four questions: the one with spacing 0 is answered without the client.
    EXPECT_EQ(g_calls.size(), 4u);
    jcolumn_setindentspacing(c, 10.);
    // The fake client would answer level -1 for a null row, which would make -10; the result 0
    // shows that such an answer is not used. An unknown column gives 0 as well.
    EXPECT_EQ(jdataview_getcellindent(dv, S("c"), nullptr), 0);
    EXPECT_EQ(jdataview_getcellindent(dv, S("nope"), R(3)), 0);
}

TEST_F(DataView, RedrawsAreDeferredAndCoalescedFromAnyThread)
{
    jdataview_addcolumn(dv, S("c"), nullptr);
    // The section is made closed, its fifth argument being 0, so its row is held but not shown.
    t_jdataview_section *closed = jdataview_newsection(dv, "closed", nullptr, nullptr, 0, 1);
    jdataview_addrow(dv, R(1));
    jdataview_addrowtosection(dv, closed, R(2));
    SpyView *v = addView();
    v->take();
    std::thread other([&] {
        jdataview_redrawrow(dv, nullptr);
        jdataview_redrawrow(dv, nullptr);
        jdataview_redrawrow(dv, R(1));
    });
    // Joining here makes sure that all three requests of the thread are queued before the queue is
    // run below.
    other.join();
    jdataview_redrawcell(dv, S("nosuchcolumn"), R(1));
    jdataview_redrawcell(dv, S("c"), R(2));  // closed section: nothing
    sched_dequeue();
    auto heard = v->take();
    // Five requests end as three notifications. They are sorted first because the order among them
    // is not part of what is checked.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"cellschanged", "cellschanged", "rowchanged 0 -1"}));
}

// Each selected range maps through its own section, and deleting deletes
// each row from the section that holds it.
TEST_F(DataView, SelectionAcrossSectionsMapsAndDeletesPerSection)
{
    t_jdataview_section *one = jdataview_newsection(dv, "one", nullptr, nullptr, 1, 1);
    t_jdataview_section *two = jdataview_newsection(dv, "two", nullptr, nullptr, 1, 1);
    // Row 9 goes to the default section, so an index counted over the whole view would not match
    // one counted within a section.
    jdataview_addrow(dv, R(9));
    void *r1[] = {R(1), R(2)}, *r2[] = {R(3), R(4)};
    jdataview_addrowstosection(dv, one, 2, r1);
    jdataview_addrowstosection(dv, two, 2, r2);
    SpyView *v = addView();
    // The spy reports this as its selection, each index counted within its section: one at 1 is
    // row 2, two at 0 is row 3.
    v->selection = {{one, 1}, {two, 0}};
    void **sel = jdataview_getselectedrows(dv);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(std::vector<void *>(sel, sel + 3), (std::vector<void *>{R(2), R(3), nullptr}));
    sysmem_freeptr(sel);
    EXPECT_EQ(jdataview_selectedrowcount(dv), 2);
    // Rows 2 and 3 go, leaving 9, 1 and 4. Row 4 moves up to index 0 of its section.
    jdataview_deleteselectedrows(dv, 0);
    EXPECT_EQ(jdataview_section_getnumrows(dv, one), 1);
    EXPECT_EQ(jdataview_section_getnumrows(dv, two), 1);
    EXPECT_EQ(jdataview_id2row(dv, two, 0), R(4));
    EXPECT_EQ(jdataview_getnumrows(dv), 3);
    // Only selectNone empties the spy's list, so this shows that the model dropped the selection
    // after deleting.
    EXPECT_TRUE(v->selection.empty());
    v->selection.clear();
    // An empty selection gives null, not an array holding just the final null.
    EXPECT_EQ(jdataview_getselectedrows(dv), nullptr);
}

// The client was told a change began; freeing the model closes it and the
// views that remain let go of the model.
TEST_F(DataView, FreeingDuringAChangeDeliversTheEndAndDetachesViews)
{
    t_jcolumn *c = jdataview_addcolumn(dv, S("v"), nullptr);
    // The three messages are value, begin and end, in this order. The end message must be known to
    // the column for the model to close an open change by itself.
    jcolumn_setvaluemsg(c, S("value"), S("begin"), S("end"));
    jdataview_addrow(dv, R(5));
    SpyView *v = addView();
    v->take();
    // No matching end call follows; the free on the next line has to deliver it while the client
    // still exists.
    jdataview_begincellchange(dv, S("v"), R(5));
    object_free(dv);
    dv = nullptr;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"begin v 5", "end v 5"}));
    EXPECT_EQ(v->take(), (std::vector<std::string>{"wantfree"}));
    // The spy can still be read because the fixture owns it and not the model.
    EXPECT_TRUE(v->freed);
}

TEST_F(DataView, ColumnsByNameIdAndOrder)
{
    // The third argument names the column to insert before. Null or an unknown name appends, so
    // the order becomes c, a, b, while the ids follow the order of creation.
    t_jcolumn *a = jdataview_addcolumn(dv, S("a"), nullptr);
    t_jcolumn *b = jdataview_addcolumn(dv, S("b"), S("nosuch"));
    t_jcolumn *c = jdataview_addcolumn(dv, S("c"), S("a"));
    EXPECT_GT(jcolumn_getid(b), jcolumn_getid(a));
    EXPECT_EQ(jdataview_colname2index(dv, S("c")), 0);
    EXPECT_EQ(jdataview_colname2index(dv, S("b")), 2);
    EXPECT_EQ(jdataview_getnthcolumn(dv, 0), c);
    // Index 3 is one past the last of three columns and gives null.
    EXPECT_EQ(jdataview_getnthcolumn(dv, 3), nullptr);
    EXPECT_EQ(jdataview_colname2id(dv, S("zz")), -1);
    EXPECT_EQ(jdataview_id2column(dv, jcolumn_getid(b)), b);
    // A check box message makes the column both a component and numeric; taking the message away
    // undoes both.
    jcolumn_setcheckbox(a, S("check"));
    EXPECT_EQ(jcolumn_getcomponent(a), 1);
    EXPECT_EQ(jcolumn_getnumeric(a), 1);
    jcolumn_setcheckbox(a, nullptr);
    EXPECT_EQ(jcolumn_getcomponent(a), 0);
    EXPECT_EQ(jcolumn_getnumeric(a), 0);
    kivtest::ConsoleCapture console;
    jdataview_colname_delete(dv, S("zz"));
    EXPECT_TRUE(console.contains("jdataview: no column zz to delete"));
    jdataview_colname_delete(dv, S("c"));
    EXPECT_EQ(jdataview_getnumcolumns(dv), 2);
    EXPECT_EQ(jdataview_getnamedcolumn(dv, S("c")), nullptr);
}

// Reads the default section from top to bottom as plain numbers, so an expected order can be
// written as a list.
std::vector<intptr_t> rows_of(t_jdataview *dv)
{
    std::vector<intptr_t> out;
    t_jdataview_section *s = jdataview_defaultsection(dv);
    for (long i = 0; i < jdataview_section_getnumrows(dv, s); i++)
        out.push_back((intptr_t)jdataview_id2row(dv, s, i));
    return out;
}

TEST_F(DataView, SortTable)
{
    t_jcolumn *text = jdataview_addcolumn(dv, S("t"), nullptr);
    t_jcolumn *num = jdataview_addcolumn(dv, S("n"), nullptr);
    jcolumn_setnumeric(num, 1);
    t_jcolumn *fixed = jdataview_addcolumn(dv, S("f"), nullptr);
    jcolumn_setsortable(fixed, 0);
    const char *texts[] = {"b", "A", "a"};
    double numbers[] = {3, 1, 2};
    for (intptr_t r = 1; r <= 3; r++) {
        g_text[{"t", r}] = texts[r - 1];
        g_numbers[r] = numbers[r - 1];
        jdataview_addrow(dv, R(r));
    }
    // A sort in either direction keeps equal texts in the order they had, so the starting order
    // decides part of the result. The last two cases expect {1, 3, 2}, which is what the
    // descending sort by number left behind.
    struct Case {
        const char *column;
        long forwards, casesensitive;
        std::vector<intptr_t> expected;
    };
    const Case cases[] = {
        {"t", 1, 0, {2, 3, 1}},  // A, a, b: equal texts keep their order
        {"t", 1, 1, {2, 3, 1}},  // byte order A < a < b
        {"t", 0, 0, {1, 2, 3}},  // b, then A and a in the order they had
        {"n", 1, 0, {2, 3, 1}},  // 1, 2, 3
        {"n", 0, 0, {1, 3, 2}},  // 3, 2, 1
        {"f", 1, 0, {1, 3, 2}},  // not sortable: unchanged
        {"nosuch", 1, 0, {1, 3, 2}},
    };
    for (const Case &c : cases) {
        jcolumn_setcasesensitive(text, c.casesensitive);
        // Start each case from the order the rows were added in, except the
        // last two, which must leave the previous order alone.
        if (std::string(c.column) != "f" && std::string(c.column) != "nosuch") {
            // Clearing removes rows but not columns, so the rows can simply be added again for the
            // next case.
            jdataview_clear(dv);
            for (intptr_t r = 1; r <= 3; r++)
                jdataview_addrow(dv, R(r));
        }
        // The direction is passed as forwards: 1 sorts upwards, 0 downwards.
        jdataview_sort(dv, S(c.column), c.forwards);
        EXPECT_EQ(rows_of(dv), c.expected) << c.column << " " << c.forwards;
    }
    EXPECT_EQ(jcolumn_getsortdirection(fixed), 1);
}

TEST_F(DataView, TypeAheadTable)
{
    t_jcolumn *name = jdataview_addcolumn(dv, S("name"), nullptr);
    const char *texts[] = {"banana", "apricot", "apple"};
    for (intptr_t r = 1; r <= 3; r++) {
        g_text[{"name", r}] = texts[r - 1];
        jdataview_addrow(dv, R(r));
    }
    char none[] = "";
    jdataview_keynavigate(dv, (char *)"a");  // no search column: nothing
    EXPECT_TRUE(g_calls.empty());
    jdataview_setsearchcolumn(dv, name);
    struct Case {
        const char *typed;
        intptr_t row;
    };
    // Sorted, the names are apple (3), apricot (2), banana (1). "ap" finds the first match, apple,
    // and case is ignored for "BAN". Without a match a row is still returned: "c" lies after
    // banana and gives banana, "1" lies before apple and gives apple.
    const Case cases[] = {{"ap", 3}, {"apr", 2}, {"c", 1}, {"1", 3}, {"BAN", 1}};
    for (const Case &c : cases) {
        jdataview_keynavigate(dv, none);
        // jdataview_search is called directly here, so the cache it searches is built by hand
        // first.
        jdataview_buildnavcache(dv);
        EXPECT_EQ(jdataview_search(dv, (char *)c.typed), R(c.row)) << c.typed;
    }
    g_calls.clear();
    // Unlike the bare search, this also selects the row it finds, so the client hears about it.
    jdataview_keynavigate(dv, (char *)"apr");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"selected name 2"}));
    // A row deleted in the middle of a burst is never found again.
    jdataview_deleterow(dv, R(2));
    g_calls.clear();
    // "apri" would match only apricot, whose row is gone, so the selection falls to apple, row 3.
    jdataview_keynavigate(dv, (char *)"apri");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"selected name 3"}));
    jdataview_clear(dv);
    g_calls.clear();
    jdataview_keynavigate(dv, (char *)"a");
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DataView, RowTextSkipsEmptyCellsAndEndsRowsWithReturns)
{
    jdataview_addcolumn(dv, S("a"), nullptr);
    jdataview_addcolumn(dv, S("b"), nullptr);
    g_text[{"a", 1}] = "one";
    g_text[{"b", 1}] = "uno";
    g_text[{"a", 2}] = "two";
    g_text[{"b", 2}] = "dos";
    // The list ends with null. No row was added to the model: the ids go straight to the client,
    // and the text follows the order of this array. Row 3 has no text in either column and adds
    // nothing, not even a return.
    void *rows[] = {R(1), R(3), R(2), nullptr};
    char *text = nullptr;
    jdataview_gettextinrows(dv, rows, (char *)"\t", &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "one\tuno\rtwo\tdos\r");
    sysmem_freeptr(text);
    // When no cell has text the out pointer is left as it was, so a caller must set it beforehand
    // and must not free it blindly.
    char sentinel = 0;
    text = &sentinel;
    void *empty[] = {R(3), nullptr};
    jdataview_gettextinrows(dv, empty, (char *)",", &text);
    EXPECT_EQ(text, &sentinel);
}

TEST_F(DataView, ColumnLayoutSavesHiddenAsZeroAndRestores)
{
    t_jcolumn *a = jdataview_addcolumn(dv, S("a"), nullptr);
    t_jcolumn *b = jdataview_addcolumn(dv, S("b"), nullptr);
    SpyView *v = addView();
    // Each entry is a column id, its width and whether it is shown. The hidden b is saved as 0, so
    // its width of 60 is not kept.
    v->header = {{jcolumn_getid(a), 120, true}, {jcolumn_getid(b), 60, false}};
    // Starts null and is made by the save call; the caller frees it at the end.
    t_dictionary *d = nullptr;
    jdataview_savecolumnwidths(dv, &d);
    ASSERT_NE(d, nullptr);
    int64_t w = -1;
    EXPECT_EQ(dictionary_getlong(d, S("a"), &w), 0);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(dictionary_getlong(d, S("b"), &w), 0);
    EXPECT_EQ(w, 0);
    // Shown again first, so that the restore has something to undo. Column a was never given a
    // width directly, so its 120 can only come from the dictionary.
    jcolumn_setvisible(b, 1);
    jdataview_restorecolumnwidths(dv, d);
    EXPECT_EQ(jcolumn_getvisible(b), 0);
    EXPECT_EQ(jcolumn_getwidth(a), 120);
    object_free(d);
}

TEST_F(DataView, ClientThatAnswersNothingGetsDefaults)
{
    jdataview_addcolumn(dv, S("c"), nullptr);
    // Filled with text beforehand, so an empty string afterwards proves that the call wrote to the
    // buffer even though it had no answer.
    char text[8] = "junk";
    EXPECT_EQ(jdataview_getcelltext(dv, S("c"), nullptr, text, sizeof text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(jdataview_getcelldescription(dv, S("c"), R(7), text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // The client has no method for this question, and a cell then counts as editable.
    EXPECT_EQ(jdataview_getcelleditable(dv, S("c"), R(1)), 1);
    EXPECT_EQ(jdataview_getcellindent(dv, S("c"), R(1)), 0);
    t_jrgba c1, c2, even, odd;
    jdataview_getrowcolor1(dv, &c1);
    jdataview_getrowcolor2(dv, &c2);
    // Without a client answer the third argument chooses between the two row colours: 0 gives the
    // first, 1 the second.
    jdataview_getrowcolor(dv, R(1), 0, &even);
    jdataview_getrowcolor(dv, R(2), 1, &odd);
    EXPECT_EQ(even.blue, c1.blue);
    EXPECT_EQ(odd.blue, c2.blue);
    // Starts at 9 so that the 0 below must have been written by the call, although it reports -1.
    long len = 9;
    EXPECT_EQ(jdataview_getcelltextlength(dv, S("c"), R(1), &len), -1);
    EXPECT_EQ(len, 0);
}

}  // namespace
