// The query list over a fixture of files in the file database: thirteen
// sections in their order, each filled from its query with the file's kind
// as the row's role (pfft~ and poly~ patchers as those objects), the prefix
// and the substring filters replacing each other over the names only, a
// view marking every row when it is made and following every filter,
// selection, the double click's "fakedrag" and the drag description.

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hears what the list tells its clients.
struct Listener {
    object ob;
};
std::vector<std::string> g_heard;
std::string g_dragged;

long listener_notify(Listener *, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("fakedrag") && data) {
        g_heard.push_back("fakedrag");
        g_dragged = jdrag_getitemsymbol((t_jdrag *)data, 0)->name;
    } else if (msg == S("attr_modified") && data) {
        g_heard.push_back(((symbol *)object_method((object *)data, S("getname")))->name);
    }
    return 0;
}

object *new_listener()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("querylisttest.listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kivtest::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

void add_file(const char *name, const char *kind, const char *tags)
{
    const std::string sql = std::string("INSERT INTO _things (_name, _filename, _kind, _tags, "
                                        "_path) VALUES ('") +
                            name + "', '" + name + "', '" + kind + "', '" + tags + "', 'qlt:/')";
    ASSERT_EQ(db_query_direct((object *)kivdb_getdb(), nullptr, sql.c_str()), 0) << sql;
}

class QueryListBox : public kivtest::OnePatcherTest
{
protected:
    // The sections are filled once, with the first box: the files go in
    // before it. Every name starts "qlt." so the filters below keep only
    // these, whatever else the database holds.
    static void SetUpTestSuite()
    {
        db_init();
        const char *files[][3] = {
            {"qlt.metro", "object", ""},
            {"qlt.Mixer", "object", ""},
            {"qlt.mtof", "object", ""},
            {"qlt.swarm.kivpat", "patcher", "abstraction,velk"},
            {"qlt.mverb.kivpat", "patcher", "pfft"},
            {"qlt.voice.kivpat", "patcher", "poly,midi"},
            {"qlt.morph.kivpat", "patcher", "ravlen,morl"},
            {"qlt.mpad.kivsnip", "clipping", ""},
            {"qlt.Bass.akvd", "kivfortarsk", ""},
            {"qlt.mloop.wav", "audiofile", ""},
        };
        for (auto &f : files)
            add_file(f[0], f[1], f[2]);
    }
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        box = newobject_sprintf(patcher, "@kivclass querylist @patching_rect 0 0 200 300");
        ASSERT_NE(box, nullptr);
    }
    void filter(const char *how, const char *text)
    {
        object_method(jbox_get_object(box), S(how), S(text));
    }
    std::string probe(const char *what, long section = 0, long row = 0)
    {
        char text[4096] = "";
        querylist_probe(box, what, section, row, text, sizeof text);
        return text;
    }
    object *box = nullptr;
};

TEST_F(QueryListBox, ThirteenSectionsInOrderFilledFromTheirQueries)
{
    long count = 0;
    symbol **names = nullptr;
    object_method(jbox_get_object(box), S("getcategories"), &count, &names);
    std::vector<std::string> got;
    for (long i = 0; i < count; i++)
        got.push_back(names[i]->name);
    sysmem_freeptr(names);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "objects", "abstractions", "dsp code generator", "ravlen code generator",
                       "ravlen abstractions", "velk abstractions", "poly abstractions",
                       "pfft abstractions", "clippings", "patchers", "tarsk", "midi", "audio"}));
    filter("perform_filter_startswith", "qlt.");
    EXPECT_EQ(probe("rows"), "# objects (3)\n"
                             "  qlt.Mixer|object\n  qlt.metro|object\n  qlt.mtof|object\n"
                             "# abstractions (1)\n  qlt.swarm.kivpat|patcher\n"
                             "- dsp code generator\n"
                             "# ravlen code generator (1)\n  qlt.morph.kivpat|patcher\n"
                             "# ravlen abstractions (1)\n  qlt.morph.kivpat|patcher\n"
                             "# velk abstractions (1)\n  qlt.swarm.kivpat|patcher\n"
                             "# poly abstractions (1)\n  qlt.voice.kivpat|poly_patcher\n"
                             "# pfft abstractions (1)\n  qlt.mverb.kivpat|pfft_patcher\n"
                             "# clippings (1)\n  qlt.mpad.kivsnip|clipping\n"
                             "# patchers (4)\n"
                             "  qlt.morph.kivpat|patcher\n  qlt.mverb.kivpat|patcher\n"
                             "  qlt.swarm.kivpat|patcher\n  qlt.voice.kivpat|patcher\n"
                             "# tarsk (1)\n  qlt.Bass.akvd|kivfortarsk\n"
                             "# midi (1)\n  qlt.voice.kivpat|patcher\n"
                             "# audio (1)\n  qlt.mloop.wav|audiofile\n");
}

TEST_F(QueryListBox, FiltersReplaceEachOtherAndTestNamesOnly)
{
    const std::string longer = "qlt.metro" + std::string(80, 'x');
    // Each line: the filter, its text, the sections left with their counts.
    struct Case {
        const char *how, *text, *shown;
    } cases[] = {
        // Case matters: "qlt.M" is not "qlt.m".
        {"perform_filter_startswith", "qlt.m",
         "objects (2) ravlen code generator (1) ravlen abstractions (1) pfft abstractions (1) "
         "clippings (1) patchers (2) audio (1) "},
        {"perform_filter_startswith", "qlt.M", "objects (1) "},
        // The substring filter replaces the prefix one rather than narrowing it.
        {"perform_filter_contains", "t.mverb", "pfft abstractions (1) patchers (1) "},
        {"perform_filter_contains", "lt.mlo", "audio (1) "},
        // A name's middle is no prefix.
        {"perform_filter_startswith", "lt.m", ""},
        // Longer than the 63 characters kept: cut to a text no name holds.
        {"perform_filter_contains", longer.c_str(), ""},
    };
    for (const Case &c : cases) {
        filter(c.how, c.text);
        std::string shown;
        const std::string rows = probe("rows");
        for (size_t at = 0; (at = rows.find("# ", at)) != std::string::npos; at += 2)
            shown += rows.substr(at + 2, rows.find('\n', at) - at - 2) + " ";
        EXPECT_EQ(shown, c.shown) << c.how << " " << c.text;
    }
}

TEST_F(QueryListBox, AViewMarksEveryRowAndFollowsEachFilter)
{
    filter("perform_filter_startswith", "qlt.Mixer");
    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    // The new view marked every row again.
    const std::string all = probe("rows");
    EXPECT_NE(all.find("qlt.metro|object"), std::string::npos);
    const long before = std::stol(probe("listrows"));
    EXPECT_GT(before, 0);
    filter("perform_filter_startswith", "qlt.Mixer");
    // One header and its row.
    EXPECT_EQ(probe("listrows"), "2");
    object_free(view);
    // The view's list went with it: the filter reaches nothing freed.
    filter("perform_filter_contains", "");
    EXPECT_EQ(probe("listrows"), "0");
}

TEST_F(QueryListBox, AClickSelectsADoubleClickSendsTheRowAsAFakeDrag)
{
    filter("perform_filter_startswith", "qlt.Mi");
    object *listener = new_listener();
    object_attach_byptr(listener, jbox_get_object(box));
    g_heard.clear();
    ASSERT_EQ(querylist_probe(box, "click", 0, 0, nullptr, 0), 0);
    EXPECT_EQ(object_attr_getsym(jbox_get_object(box), S("selectedname")), S("qlt.Mixer"));
    ASSERT_EQ(querylist_probe(box, "dblclick", 0, 0, nullptr, 0), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"selectedname", "fakedrag"}));
    EXPECT_EQ(g_dragged, "qlt.Mixer");
    // Rows past the marked ones are not there.
    EXPECT_EQ(querylist_probe(box, "click", 0, 1, nullptr, 0), -1);
    EXPECT_EQ(probe("drag", 0, -1), "");
    EXPECT_NE(probe("drag", 0, 0), "");
    object_detach_byptr(listener, jbox_get_object(box));
    object_free(listener);
}

}  // namespace
