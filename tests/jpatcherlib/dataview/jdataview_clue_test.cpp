// Hover help from a data view's client: a cell's clue written when the mouse
// enters it (as text of the kind the client says, or as a named clue of the
// clue file), cleared when it leaves, handed to the info button as text
// only; a header's clue, with the data view's own "columnheader" clue when
// the client gives no headline. Read back from the clue store.

#include "jpatcherlib/clue/clue_support.h"

#include "kiv/class.h"
#include "kiv/jclue.h"
#include "kiv/jdataview.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the fake client answers; null texts are not handed back.
struct Answer {
    const char *headline, *text;
    // When ismessage is set, the two texts are a class and an id to look up in the clue file, and
    // the result has kind 0 even if isusertext is 1. Otherwise isusertext becomes the kind of the
    // clue written for a cell.
    char ismessage, isusertext;
};
Answer g_answer;
std::vector<std::string> g_heard;

// Null stays null, so a case can leave out one text. The copy is made with sysmem_newptr, with one
// byte more for the terminator, because the receiver gets a block it can release with
// sysmem_freeptr.
char *copy(const char *text)
{
    if (!text)
        return nullptr;
    char *c = (char *)sysmem_newptr((t_ptr_size)std::strlen(text) + 1);
    std::strcpy(c, text);
    return c;
}

struct Client {
    object ob;
};

void client_cellclue(Client *, symbol *col, void *, char **headline, char **text, char *ismessage,
                     char *isusertext)
{
    // The call is logged before any answer is given, so g_heard shows its place among the enter
    // and exit messages.
    g_heard.push_back(std::string("cellclue ") + col->name);
    *headline = copy(g_answer.headline);
    *text = copy(g_answer.text);
    *ismessage = g_answer.ismessage;
    *isusertext = g_answer.isusertext;
}
// Unlike the cell version this has no isusertext to fill, so an answer with that flag set still
// ends as kind 0 for a header.
void client_headerclue(Client *, t_jcolumn *col, long phase, char **headline, char **text,
                       char *ismessage)
{
    g_heard.push_back(std::string("headerclue ") + jcolumn_getname(col)->name + " " +
                      std::to_string(phase));
    *headline = copy(g_answer.headline);
    *text = copy(g_answer.text);
    *ismessage = g_answer.ismessage;
}
// Joins headline and text with a bar, so a cleared clue reads as "|". Both pointers must come back
// non-null, since a std::string cannot be built from null.
std::string last_text()
{
    const char *headline = nullptr, *text = nullptr;
    jclue_getlast(&headline, &text);
    return std::string(headline) + "|" + text;
}
// The direct mouse messages hear what the clue window shows at that moment.
void client_enter(Client *, symbol *, void *, long, long)
{
    g_heard.push_back("enter sees " + last_text());
}
void client_exit(Client *, symbol *, void *, long, long)
{
    g_heard.push_back("exit sees " + last_text());
}

object *new_client()
{
    // The static local registers the class on the first call only; later fixtures just allocate
    // another object of it.
    static kivclass *c = [] {
        kivclass *k =
            class_new("dvtest.clueclient", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        // The handlers have different signatures, so each is cast through void (*)(void) to the
        // one method type that class_addmethod takes.
        auto add = [k](auto f, const char *name) {
            class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f)), name,
                            ATOM_CANT, 0);
        };
        add(client_cellclue, "cellclue");
        add(client_headerclue, "headerclue");
        add(client_enter, "enter");
        add(client_exit, "exit");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

using Last = kivtest::LastClue;
using kivtest::last_clue;
Last last() { return last_clue(); }
// Expected texts are read from the clue file and not written out here, so rewording a clue does
// not break the tests. The check on text makes a missing entry fail by itself and not pass as an
// empty string.
Last shipped(const char *cls, const char *id, long kind)
{
    char *headline = nullptr, *text = nullptr;
    jclue_getmessage(cls, id, &headline, &text);
    EXPECT_NE(text, nullptr) << cls << "/" << id;
    return {headline ? headline : "", text ? text : "", kind};
}

// Returns null for an entry that is not found, which the info button table uses directly as "no
// text expected".
const char *shipped_text(const char *cls, const char *id)
{
    char *headline = nullptr, *text = nullptr;
    jclue_getmessage(cls, id, &headline, &text);
    return text;
}

// Before each case the window shows a marker of kind 5, so that a case that
// writes nothing shows as the marker.
const Last kMarker{"before", "marker", 5};

// One row, R 1, under two columns: "name" has the clue, enter and exit messages, "plain" has none.
// A case picks its behaviour by naming the column.
struct DataViewClue : ::testing::Test {
    object *client = new_client();
    t_jdataview *dv = jdataview_new();
    t_jcolumn *withclue = nullptr, *plain = nullptr;

    DataViewClue()
    {
        jdataview_setclient(dv, client);
        withclue = jdataview_addcolumn(dv, S("name"), nullptr);
        jcolumn_setcellcluemsg(withclue, S("cellclue"));
        jcolumn_setcellentermsg(withclue, S("enter"));
        jcolumn_setcellexitmsg(withclue, S("exit"));
        plain = jdataview_addcolumn(dv, S("plain"), nullptr);
        jdataview_addrow(dv, (void *)1);
        // Drops whatever the client heard while the columns and the row were set up.
        g_heard.clear();
    }
    ~DataViewClue() override
    {
        // The data view goes before its client, because it holds the client and may still send it
        // messages while it is being freed.
        object_free(dv);
        object_free(client);
        // The clue store outlives the fixture, so it is emptied for the tests that follow.
        jclue_writetext(0, "", "");
    }
    void mark() { jclue_writetext(kMarker.kind, kMarker.headline.c_str(), kMarker.text.c_str()); }
};

TEST_F(DataViewClue, EnteringACellWritesTheClientsClue)
{
    // A clue is written only when both headline and text are there; every other answer must leave
    // the marker in place.
    struct Case {
        const char *what;
        Answer answer;
        const char *column;
        Last expected;
    } const cases[] = {
        {"headline and text", {"Head", "Body", 0, 0}, "name", {"Head", "Body", 0}},
        {"the user's own text", {"Mine", "typed", 0, 1}, "name", {"Mine", "typed", 1}},
        {"a named clue",
         {"jdataview", "columnheader", 1, 1},
         "name",
         shipped("jdataview", "columnheader", 0)},
        {"headline only", {"Head", nullptr, 0, 0}, "name", kMarker},
        {"text only", {nullptr, "Body", 0, 0}, "name", kMarker},
        {"a named clue that is not in the file", {"jdataview", "nosuch", 1, 0}, "name", kMarker},
        {"a column without a clue message", {"Head", "Body", 0, 0}, "plain", kMarker},
        {"no such column", {"Head", "Body", 0, 0}, "nosuch", kMarker},
    };
    for (const Case &c : cases) {
        mark();
        g_answer = c.answer;
        jdataview_cellenter(dv, S(c.column), (void *)1, 3, 4);
        EXPECT_EQ(last(), c.expected) << c.what;
    }
}

TEST_F(DataViewClue, TheCellMessagesComeAfterTheClueIsWrittenOrCleared)
{
    // The kind is 1 here so that the last check can tell a kept kind from one reset to 0. On
    // entering, the client is asked, the clue is written, then "enter" is sent; on leaving, the
    // clue is cleared before "exit".
    g_answer = {"Head", "Body", 0, 1};
    jdataview_cellenter(dv, S("name"), (void *)1, 3, 4);
    jdataview_cellexit(dv, S("name"), (void *)1, 3, 4);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"cellclue name", "enter sees Head|Body", "exit sees |"}));
    EXPECT_EQ(last(), (Last{"", "", 1})) << "clearing keeps the kind";
    // A row the data view does not hold is no cell: neither clue nor message.
    g_heard.clear();
    mark();
    jdataview_cellenter(dv, S("name"), nullptr, 3, 4);
    EXPECT_EQ(g_heard, std::vector<std::string>{});
    EXPECT_EQ(last(), kMarker);
}

TEST_F(DataViewClue, TheInfoButtonGetsTheTextOnly)
{
    struct Case {
        Answer answer;
        const char *column;
        const char *expected;
    } const cases[] = {
        {{"Head", "Body", 0, 0}, "name", "Body"},
        {{"Head", nullptr, 0, 0}, "name", nullptr},
        {{"inspector", "valueheader", 1, 0}, "name", shipped_text("inspector", "valueheader")},
        {{"inspector", "nosuch", 1, 0}, "name", nullptr},
        {{"Head", "Body", 0, 0}, "plain", nullptr},
    };
    for (const Case &c : cases) {
        mark();
        g_answer = c.answer;
        // The pointer starts out non-null, so a null afterwards proves that the call itself
        // cleared it when there was no clue to give.
        char stale[] = "stale";
        char *text = stale;
        jdataview_getcellclue(dv, S(c.column), (void *)1, &text);
        if (c.expected) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.expected);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        // The text belongs to the caller. This line also runs for the cases that return null.
        sysmem_freeptr(text);
        EXPECT_EQ(last(), kMarker) << "nothing is written";
    }
    // A null out pointer must be accepted; there is nothing to check beyond the call returning.
    jdataview_getcellclue(dv, S("name"), (void *)1, nullptr);
}

TEST_F(DataViewClue, AHeaderShowsTheClientsClueOrTheDataViewsOwn)
{
    const Last own = shipped("jdataview", "columnheader", 0);
    // Phases 0 and 1 both ask the client, phase 2 is the mouse leaving. For phase 2 and for a null
    // column the texts are cleared but the marker's kind 5 stays, which is why those rows expect
    // {"", "", 5}. A null heard means the client must not be asked.
    struct Case {
        const char *what;
        bool message;
        Answer answer;
        bool nullcolumn;
        long phase;
        Last expected;
        const char *heard;
    } const cases[] = {
        {"headline and text",
         true,
         {"Head", "Body", 0, 1},
         false,
         0,
         {"Head", "Body", 0},
         "headerclue name 0"},
        {"a named clue",
         true,
         {"inspector", "valueheader", 1, 0},
         false,
         1,
         shipped("inspector", "valueheader", 0),
         "headerclue name 1"},
        {"no headline", true, {nullptr, "Body", 0, 0}, false, 0, own, "headerclue name 0"},
        {"no message", false, {"Head", "Body", 0, 0}, false, 0, own, nullptr},
        {"the mouse left", true, {"Head", "Body", 0, 0}, false, 2, {"", "", 5}, nullptr},
        {"no column", true, {"Head", "Body", 0, 0}, true, 0, {"", "", 5}, nullptr},
    };
    for (const Case &c : cases) {
        mark();
        g_heard.clear();
        g_answer = c.answer;
        // Set anew for each case, since null takes the message away and the model is shared by the
        // whole table.
        jdataview_setcolumnheadercluemsg(dv, c.message ? S("headerclue") : nullptr);
        jdataview_columnheadermouse(dv, c.nullcolumn ? nullptr : withclue, c.phase);
        EXPECT_EQ(last(), c.expected) << c.what;
        EXPECT_EQ(g_heard, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{})
            << c.what;
    }
}

}  // namespace
