// The file browser's category owners over a fixture of rows in the file
// database: the registry, the shared SQL helpers, the objects, plug-in,
// Morl DSP and Plenko owners driven through the browser model as a browser
// drives them, and the query kinds.

#include "kiv/categoryowner.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/path.h"
#include "probes/probes.h"
#include "support/temp_tree.h"
#include "support/wave_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <cstring>
#include <vector>

namespace {

// Makes an SQL string literal by doubling each quote: it's becomes 'it''s'. The step of 2 passes
// over the pair; a smaller one would find the same quote again and never end.
std::string q(std::string s)
{
    for (size_t i = 0; (i = s.find('\'', i)) != std::string::npos; i += 2)
        s.insert(i, "'");
    return "'" + s + "'";
}

// The texts that add() stores for one row. A field without a value is "" and not null, because q()
// builds a std::string from each pointer and that needs a real string.
struct Row {
    const char *name, *kind, *package, *tags, *path, *type, *typedesc, *text;
};

// Returns void because the ASSERT macros need it. A failed ASSERT here leaves add() alone and the
// calling test goes on.
void add(const Row &r)
{
    auto *db = (object *)kivdb_getdb();
    ASSERT_NE(db, nullptr);
    // The name fills both _name and _filename. Tests that need the two to differ, or need a column
    // not listed here, change the rows afterwards with an UPDATE through run().
    std::string sql = "INSERT INTO _things (_name, _filename, _kind, _package, _tags, _path, "
                      "_type, _typedesc, _text) VALUES (" +
                      q(r.name) + ", " + q(r.name) + ", " + q(r.kind) + ", " + q(r.package) + ", " +
                      q(r.tags) + ", " + q(r.path) + ", " + q(r.type) + ", " + q(r.typedesc) +
                      ", " + q(r.text) + ")";
    ASSERT_EQ(db_query_direct(db, nullptr, sql.c_str()), 0) << sql;
}

// The rows an SQL text finds, field 0 of each.
std::vector<std::string> run(const char *sql)
{
    // Also used for UPDATE and DELETE, where the checked return code matters and the names are
    // ignored.
    std::vector<std::string> names;
    object *result = nullptr;
    EXPECT_EQ(db_query_direct((object *)kivdb_getdb(), &result, sql), 0) << sql;
    // A null field becomes an empty string, so the vector keeps one entry for each record. The
    // texts are copied before the result object is freed.
    for (long r = 0, n = db_result_numrecords(result); r < n; ++r)
        names.push_back(db_result_string(result, r, 0) ? db_result_string(result, r, 0) : "");
    if (result)
        object_free(result);
    return names;
}

// Looks up the owner in the "box" name space, and gives null for a key that no owner has.
object *owner(const char *key)
{
    object *o = nullptr;
    categoryowner_get(gensym(key), gensym("box"), &o);
    return o;
}

// Opens a browser on the category (its base queries) and runs one search
// through the model: the rows' "filename" and "displayname".
struct Found {
    // The three vectors run in parallel: index i is the same row in each of them.
    std::vector<std::string> files, shown;
    // These point into the model's results and are neither copied nor freed here. The tests read
    // them before they run the next search.
    std::vector<t_dictionary *> rows;
};

// The base query comes first, since it gathers what the owner builds its tabs from. Then the query
// dictionary goes to the model, browsermodel_runprobe carries the search out, and the rows are
// read from the results. The optional extra is a tab selection or a filter; it passes into the
// query, so the caller must not free it.
Found search(const char *key, const char *text, t_dictionary *extra = nullptr)
{
    object *model = browsermodel_probe();
    object_method(model, gensym("basequery"), gensym(key), gensym("box"));
    t_dictionary *query = dictionary_new();
    dictionary_appendsym(query, gensym("text"), gensym(text));
    dictionary_appendsym(query, gensym("category"), gensym(key));
    dictionary_appendsym(query, gensym("classnamespace"), gensym("box"));
    if (extra)
        dictionary_appenddictionary(query, gensym("extra"), (object *)extra);
    object_method(model, gensym("query"), query);
    // Frees the extra along with the query, before the search is run. Nothing below may touch
    // either of them.
    object_free(query);
    browsermodel_runprobe();
    Found f;
    long n = 0;
    atom *rows = nullptr;
    dictionary_getatoms(browsermodel_resultsprobe(), gensym("results"), &n, &rows);
    for (long i = 0; i < n; ++i) {
        auto *row = (t_dictionary *)atom_getobj(rows + i);
        symbol *file = nullptr, *shown = nullptr;
        dictionary_getsym(row, gensym("filename"), &file);
        dictionary_getsym(row, gensym("displayname"), &shown);
        // A missing name is stored as "" so that the vectors stay in step.
        f.files.push_back(file ? file->name : "");
        f.shown.push_back(shown ? shown->name : "");
        f.rows.push_back(row);
    }
    return f;
}

// Asks an owner for the filter behind a tab and a submenu entry. Entries count from 1, and sub 0
// means the whole tab. The dictionary is the caller's: it is either freed or handed to search(),
// which takes it.
t_dictionary *selection(object *o, long tab, long sub)
{
    t_dictionary *d = nullptr;
    // The numbers are cast to pointers because object_method passes its arguments on as
    // pointer-sized values; the owner writes the new dictionary through the last one.
    object_method(o, gensym("ouc_dictionary"), (void *)tab, (void *)sub, &d);
    return d;
}

// Reads the labels in tab order, so an index in the result is the tab number that selection()
// takes. For owners whose tabs come from rows, a search has to run first. The labels are copied
// before the dictionary is freed.
std::vector<std::string> tab_labels(object *o)
{
    t_dictionary *tabs = nullptr;
    object_method(o, gensym("filtertab"), &tabs);
    std::vector<std::string> labels;
    long n = 0;
    atom *atoms = nullptr;
    dictionary_getatoms(tabs, gensym("tabs"), &n, &atoms);
    for (long i = 0; i < n; ++i) {
        symbol *label = nullptr;
        dictionary_getsym((t_dictionary *)atom_getobj(atoms + i), gensym("label"), &label);
        labels.push_back(label ? label->name : "");
    }
    object_free(tabs);
    return labels;
}

// The rows are added once for the whole suite, so what a test adds stays for the later ones until
// it is deleted. The audio, image, snippet and video tests therefore end with a DELETE. Owners are
// shared in the same way, and a changed attribute has to be put back.
class CategoryOwners : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Has to come before the first add(), which needs an open database.
        db_init();
        // The user's folder starts with the shipped default collections;
        // these tests count their own.
        collection_deletenamed("Patchers");
        // Many rows exist for one rule: "rvl.op" carries a lower-case double and the bare package
        // name among its tags, "metro" a tag with another package's name, "it's" a quote,
        // "Bass.akvd" a kind other than audioplugin, and "other.kivpat" has neither the "tvl."
        // mark nor a folder in its path.
        const Row rows[] = {
            {"cycle~", "object", "Velk", "Velk Oscillators", "", "", "", ""},
            {"phasor~", "object", "Velk", "Velk Oscillators,Velk Timing", "", "", "", ""},
            {"plus~", "object", "Velk", "Operator,Velk Math", "", "", "", ""},
            {"rvl.op", "object", "Ravlen", "Ravlen Math,math,Ravlen", "", "", "", ""},
            {"rvl.grab", "object", "Ravlen", "Ravlen Video", "", "", "", ""},
            {"metro", "object", "Kiv", "Timing,Velk Tricks", "", "", "", ""},
            {"it's", "object", "Kiv", "Control", "", "", "", ""},
            {"hidden", "object", "testpackage", "Stuff", "", "", "", ""},
            {"Reverb.so", "audioplugin", "", "", "", "LV2", "LV2 effect", ""},
            {"Delay.so", "audioplugin", "", "", "", "LV2", "LV2 effect", ""},
            {"Synth.vst3", "audioplugin", "", "", "", "VST3", "Instrument", ""},
            {"Bass.akvd", "kivfortarsk", "", "", "", "", "Device", ""},
            {"filter.morl.dsp", "morldsp", "", "", "", "", "", ""},
            {"pad.kivpat", "clipping", "plenko", "", "Pkg:/clippings/Pads", "", "",
             "## A warm pad ##"},
            {"hit.kivpat", "clipping", "plenko", "", "Pkg:/clippings/Drums", "", "", "no marks"},
            {"tvl.osc.kivpat", "clipping", "Tovel", "", "Pkg:/patches/Sources", "", "",
             "## An oscillator ##"},
            {"other.kivpat", "clipping", "Tovel", "", "nofolder", "", "", ""},
            {"grid.morlrvl", "morlrvl", "", "", "", "", "", ""},
        };
        for (const Row &r : rows)
            add(r);
    }
};

TEST_F(CategoryOwners, RegistryKeepsOneOwnerPerKeyAndNameSpace)
{
    // The same key and name space must give the same object each time, another name space a
    // different one, and an unknown key null.
    object *a = owner("browser_objects"), *b = nullptr, *c = nullptr, *none = owner("nothing");
    categoryowner_get(gensym("browser_objects"), gensym("box"), &b);
    categoryowner_get(gensym("browser_objects"), gensym("dsp.morl"), &c);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(c, nullptr);
    EXPECT_NE(a, c);
    EXPECT_EQ(none, nullptr);
    for (const char *key : {"browser_plugin", "browsemorldsp", "browseplenko"})
        EXPECT_NE(owner(key), nullptr) << key;
}

TEST_F(CategoryOwners, LikeFilterFindsStartsContainsAndAfterDot)
{
    // Up to two bytes of text match at the start of a name; from three bytes on also inside it, so
    // "aso" finds "phasor~". Flag 1 lets a two-byte text match after a dot as well: "op" then
    // finds "rvl.op". An underscore is a wildcard in LIKE and must be escaped: unescaped, "l_o"
    // would match the "l.o" in "rvl.op".
    struct Case {
        const char *text;
        long flags;
        const char *sql;
        std::vector<std::string> found;  // among the objects, in name order
    } cases[] = {
        {"", 1, "", {}},
        {"rv", 0, "AND _name LIKE 'rv%'", {"rvl.grab", "rvl.op"}},
        {"op", 0, "AND _name LIKE 'op%'", {}},
        {"op", 1, "AND ( _name LIKE 'op%' OR _name LIKE '%.op%' )", {"rvl.op"}},
        {"ab", 1, "AND ( _name LIKE 'ab%' OR _name LIKE '%.ab%' )", {}},
        {"aso", 0, "AND ( _name LIKE 'aso%' OR _name LIKE '%aso%' )", {"phasor~"}},
        {"t's", 0, "AND ( _name LIKE 't''s%' OR _name LIKE '%t''s%' )", {"it's"}},
        {"l_o",
         0,
         "AND ( _name LIKE 'l\\_o%' ESCAPE '\\' OR _name LIKE '%l\\_o%' ESCAPE '\\' )",
         {}},
        {"_", 0, "AND _name LIKE '\\_%' ESCAPE '\\'", {}},
    };
    for (const Case &c : cases) {
        char out[512];
        categoryowner_likefilter(out, "_name", gensym(c.text), c.flags);
        EXPECT_STREQ(out, c.sql) << c.text;
        if (!*c.text)
            continue;
        // The filter begins with AND, so it has to follow another condition. Running it shows that
        // the escapes work in the database and not just in the text.
        std::string sql = "SELECT _name FROM _things WHERE _kind = 'object' " + std::string(out) +
                          " ORDER BY _name";
        EXPECT_EQ(run(sql.c_str()), c.found) << c.text;
    }
    // The whole condition fits the room the header promises, however the
    // text escapes.
    const std::string worst(200, '\'');
    std::vector<char> room(2 * strlen("_name") + 4 * worst.size() + 56, '#');
    // The room is 10 + 800 + 56 = 866 bytes. Each of the 200 quotes doubles and the text stands
    // twice, so 800 bytes go to it, and the finished condition has 841 characters. The '!' behind
    // the room shows an overrun.
    room.push_back('!');
    categoryowner_likefilter(room.data(), "_name", gensym(worst.c_str()), 0);
    EXPECT_EQ(room.back(), '!');
    EXPECT_EQ(std::string(room.data()), "AND ( _name LIKE '" + std::string(400, '\'') +
                                            "%' OR _name LIKE '%" + std::string(400, '\'') +
                                            "%' )");
}

TEST_F(CategoryOwners, PathFilterAndHashDescription)
{
    char out[256];
    // Flag 1 adds no condition. Flag 0 leaves out paths that begin with "OQZ:/" or "./" and those
    // with "examples" in them; the doubled percent signs match in LIKE just what single ones do.
    categoryowner_pathfilter(out, 1);
    EXPECT_STREQ(out, "");
    categoryowner_pathfilter(out, 0);
    EXPECT_STREQ(out, "AND (_path NOT LIKE 'OQZ:/%%' AND _path NOT LIKE './%%' AND _path NOT LIKE "
                      "'%%examples%%')");
    // The description is the text between the first two "##" marks with the blanks around it
    // removed. With fewer than two marks, or with null text, nothing is stored.
    struct Case {
        const char *text;
        const char *description;  // null: none stored
    } cases[] = {
        {"## A sentence ##", "A sentence"},
        {"before ##Tight##after", "Tight"},
        {"only ## one pair", nullptr},
        {"no marks", nullptr},
        {nullptr, nullptr},
    };
    for (const Case &c : cases) {
        t_dictionary *d = dictionary_new();
        categoryowner_hashdescription(c.text, d);
        const char *got = nullptr;
        dictionary_getstring(d, gensym("description"), &got);
        if (c.description)
            EXPECT_STREQ(got, c.description) << c.text;
        else
            EXPECT_EQ(got, nullptr) << (c.text ? c.text : "null");
        object_free(d);
    }
}

TEST_F(CategoryOwners, ObjectsOwnerTabsFromPackagesAndTags)
{
    object *o = owner("browser_objects");
    EXPECT_EQ(object_attr_getsym(o, gensym("rolename")), gensym("object"));
    // Run for its effect on the owner: the base queries fill the tabs that are read next.
    search("browser_objects", "");
    std::vector<std::string> tabs = tab_labels(o);
    // Base query 0 lists packages in the database's order; testpackage never
    // becomes a tab.
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(tabs[0], "All");
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "testpackage"), 0);
    // The order of the packages is not fixed, so a tab is found by its label. A package without a
    // tab gives an index one past the last.
    auto tab_of = [&](const char *package) {
        return (long)(std::find(tabs.begin(), tabs.end(), package) - tabs.begin());
    };
    // Labels are in alphabetical order. The tag "Velk Tricks" on the Kiv row "metro" shows up in
    // neither the Kiv nor the Velk list.
    struct Case {
        const char *package;
        std::vector<std::string> labels;
    } cases[] = {
        // Package name stripped and first letter raised; the lower-case
        // "math" gives no second Math; the bare package name gives nothing.
        {"Ravlen", {"Math", "Video"}},
        {"Velk", {"Math", "Operator", "Oscillators", "Timing"}},
        // A tag naming another family's package belongs to that one.
        {"Kiv", {"Control", "Timing"}},
    };
    for (const Case &c : cases) {
        long tab = tab_of(c.package), count = -1;
        object_method(o, gensym("submenucount"), (void *)tab, &count);
        ASSERT_EQ(count, (long)c.labels.size()) << c.package;
        // Submenu entries start at 1, as 0 stands for the whole tab, while the expected labels
        // start at 0.
        for (long s = 1; s <= count; ++s) {
            t_dictionary *d = selection(o, tab, s);
            symbol *label = nullptr;
            dictionary_getsym(d, gensym("subcategory"), &label);
            EXPECT_EQ(label->name, c.labels[(size_t)s - 1]) << c.package;
            object_free(d);
        }
    }
    long count = -1;
    // The "All" tab has no submenu.
    object_method(o, gensym("submenucount"), (void *)0, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(CategoryOwners, ObjectsOwnerSearchesByPackageTagAndOperators)
{
    object *o = owner("browser_objects");
    EXPECT_EQ(object_attr_getsym(o, gensym("rolename")), gensym("object"));
    search("browser_objects", "");
    std::vector<std::string> tabs = tab_labels(o);
    long velk = (long)(std::find(tabs.begin(), tabs.end(), "Velk") - tabs.begin());
    // Operators and math stay out until the toggle is on.
    Found all = search("browser_objects", "");
    // "plus~" is held back by its tag Operator and "rvl.op" by its Math tags, while "it's" has
    // neither and stays.
    for (const char *name : {"plus~", "rvl.op"})
        EXPECT_EQ(std::count(all.files.begin(), all.files.end(), name), 0) << name;
    EXPECT_EQ(std::count(all.files.begin(), all.files.end(), "it's"), 1);
    EXPECT_EQ(all.shown, all.files);

    // Velk > Timing: the tag after a comma counts.
    long timing = 0, count = 0;
    object_method(o, gensym("submenucount"), (void *)velk, &count);
    // Finds the number of the Timing entry by its label, so the search below does not depend on
    // its place. Each selection made here is freed, since none of them goes into a search.
    for (long s = 1; s <= count; ++s) {
        t_dictionary *d = selection(o, velk, s);
        symbol *label = nullptr;
        dictionary_getsym(d, gensym("subcategory"), &label);
        if (label == gensym("Timing"))
            timing = s;
        object_free(d);
    }
    // "phasor~" has Timing as the second of its two tags, so a match on the start of the tag list
    // alone would miss it.
    EXPECT_EQ(search("browser_objects", "", selection(o, velk, timing)).files,
              std::vector<std::string>{"phasor~"});
    EXPECT_EQ(search("browser_objects", "", selection(o, velk, 0)).files,
              (std::vector<std::string>{"cycle~", "phasor~"}));
    EXPECT_EQ(search("browser_objects", "it'", nullptr).files, std::vector<std::string>{"it's"});

    // The owner is shared by the tests, so the toggle is set back to 0 below; left on, it would
    // add operators to later searches.
    object_attr_setchar(o, gensym("operators"), 1);
    Found with = search("browser_objects", "", selection(o, velk, 0));
    EXPECT_EQ(with.files, (std::vector<std::string>{"cycle~", "phasor~", "plus~"}));
    object_attr_setchar(o, gensym("operators"), 0);

    t_dictionary *row = dictionary_sprintf("@filename cycle~");
    // mustfree starts at 1 so that the 0 checked below has to come from the owner. It tells the
    // caller that the text is not his to free. A row without a description still gets the dash
    // after the bold name.
    char *text = nullptr, mustfree = 1;
    object_method(o, gensym("makedetails"), row, &text, &mustfree);
    EXPECT_STREQ(text, "<b>cycle~</b> - ");
    EXPECT_EQ(mustfree, 0);
    object_free(row);
}

TEST_F(CategoryOwners, PluginMorlAndPlenkoOwners)
{
    Found plugins = search("browser_plugin", "");
    // Devices come by their extension whatever their kind; names lose the suffix.
    EXPECT_EQ(plugins.files,
              (std::vector<std::string>{"Bass.akvd", "Delay.so", "Reverb.so", "Synth.vst3"}));
    EXPECT_EQ(plugins.shown, (std::vector<std::string>{"Bass", "Delay", "Reverb", "Synth"}));
    object *p = owner("browser_plugin");
    // One tab for each type description, in alphabetical order: the two LV2 rows share the one at
    // index 3, which is selected next.
    EXPECT_EQ(tab_labels(p),
              (std::vector<std::string>{"All", "Device", "Instrument", "LV2 effect"}));
    EXPECT_EQ(search("browser_plugin", "", selection(p, 3, 0)).files,
              (std::vector<std::string>{"Delay.so", "Reverb.so"}));

    Found morl = search("browsemorldsp", "fil");
    EXPECT_EQ(morl.files, std::vector<std::string>{"filter.morl.dsp"});
    // Just the last suffix goes: "filter.morl.dsp" is shown as "filter.morl".
    EXPECT_EQ(morl.shown, std::vector<std::string>{"filter.morl"});
    EXPECT_EQ(tab_labels(owner("browsemorldsp")), std::vector<std::string>{"All"});

    object *k = owner("browseplenko");
    Found clips = search("browseplenko", "");
    // The tabs are the last folders of the paths, so "Pkg:/clippings/Drums" gives "Drums". The two
    // Tovel clippings are of the same kind but of another package, and add nothing here.
    EXPECT_EQ(tab_labels(k), (std::vector<std::string>{"All", "Drums", "Pads"}));
    EXPECT_EQ(clips.shown, (std::vector<std::string>{"hit", "pad"}));
    // The details of a clipping without a "##" pair are its bold name alone.
    char *text = nullptr, mustfree = 1;
    object_method(k, gensym("makedetails"), clips.rows[0], &text, &mustfree);
    EXPECT_STREQ(text, "<b>hit</b>");
    Found pads = search("browseplenko", "", selection(k, 2, 0));
    ASSERT_EQ(pads.files, std::vector<std::string>{"pad.kivpat"});
    object_method(k, gensym("makedetails"), pads.rows[0], &text, &mustfree);
    EXPECT_STREQ(text, "<b>pad</b> - A warm pad");
}

TEST_F(CategoryOwners, TovelMorlRavlenAndOperatorOwners)
{
    // Only "tvl." patches, shown without the mark; a path without a folder
    // adds no tab; the marked description stands for the details.
    Found tovel = search("browsetovel", "");
    // Both ends go: "tvl.osc.kivpat" is shown as "osc".
    EXPECT_EQ(tovel.shown, std::vector<std::string>{"osc"});
    object *t = owner("browsetovel");
    // The path "Pkg:/patches/Sources" gives the one tab beside "All".
    EXPECT_EQ(tab_labels(t), (std::vector<std::string>{"All", "Sources"}));
    char *text = nullptr, mustfree = 1;
    object_method(t, gensym("makedetails"), tovel.rows[0], &text, &mustfree);
    EXPECT_STREQ(text, "An oscillator");
    EXPECT_EQ(search("browsemorlrvl", "").shown, std::vector<std::string>{"grid"});

    // Operators: the domain's classes (never "newobj"), in the tabs of the
    // operator dictionary bound to the domain's name.
    symbol *domain = gensym("dsp.morl");
    // The classes are bare, with no constructor and no methods, because the owner needs just their
    // names. They stay registered in the domain after the test.
    for (const char *name : {"newobj", "abs", "absdiff", "cabs", "phasor", "sah"})
        class_register(domain, class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0));
    t_dictionary *ops = dictionary_fromjson(R"({"Math": {"abs": 1, "absdiff": 1}, "Waves": 5})");
    // The symbol's own object is kept aside and put back at the end of the test. The symbol
    // outlives the test, so it must not go on pointing to the operator dictionary once that is
    // freed.
    object *thing = domain->thing;
    domain->thing = (object *)ops;
    object *o = owner("browsemorlop_dsp");
    EXPECT_EQ(search("browsemorlop_dsp", "ab").files, (std::vector<std::string>{"abs", "absdiff"}));
    // Three letters match inside a name too, which brings in "cabs"; the two letters above match
    // at the start alone.
    EXPECT_EQ(search("browsemorlop_dsp", "abs").files,
              (std::vector<std::string>{"abs", "absdiff", "cabs"}));
    EXPECT_EQ(tab_labels(o), (std::vector<std::string>{"All", "Math", "Waves"}));
    EXPECT_EQ(search("browsemorlop_dsp", "", selection(o, 1, 0)).files,
              (std::vector<std::string>{"abs", "absdiff"}));
    // A category whose entry is not a dictionary lists nothing.
    EXPECT_TRUE(search("browsemorlop_dsp", "", selection(o, 2, 0)).files.empty());
    std::vector<std::string> all = search("browsemorlop_dsp", "").files;
    EXPECT_EQ(std::count(all.begin(), all.end(), "newobj"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "sah"), 1);
    // The order matters: the symbol lets go of the dictionary first, and then it is freed.
    domain->thing = thing;
    object_free(ops);
}

TEST_F(CategoryOwners, CollectionsOwnerListsMembersAndNarrowsByName)
{
    t_dictionary *d = dictionary_fromjson(
        R"({"collections": [
              {"name": "A", "type": "filelist", "contents": ["Kick.wav", "snare.wav", "hat.aif"]},
              {"name": "B", "type": "query", "contents": ["kind:plugin"]}]})");
    ASSERT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);
    object *c = owner("browsecollections");
    // Fills the owner's tabs before they are read.
    search("browsecollections", "");
    // There is no "All" tab here, so tab 0 is the first collection. The exact list relies on the
    // suite's setup having deleted the default "Patchers" collection.
    EXPECT_EQ(tab_labels(c), (std::vector<std::string>{"A", "B"}));
    Found a = search("browsecollections", "", selection(c, 0, 0));
    // The files come in the order of the collection's contents; by name, "hat.aif" would be ahead
    // of "snare.wav".
    EXPECT_EQ(a.files, (std::vector<std::string>{"Kick.wav", "snare.wav", "hat.aif"}));
    // Names are compared lowered: "KI" finds Kick.wav; "are" (3 bytes) inside.
    EXPECT_EQ(search("browsecollections", "KI", selection(c, 0, 0)).files,
              std::vector<std::string>{"Kick.wav"});
    EXPECT_EQ(search("browsecollections", "are", selection(c, 0, 0)).files,
              std::vector<std::string>{"snare.wav"});
    // Collections outlive the test, and other tests compare whole lists of tabs that are made from
    // collections.
    collection_deletenamed("A");
    collection_deletenamed("B");
}

TEST_F(CategoryOwners, ModelSkipsNothingAndReportsEmptyResults)
{
    Found none = search("browser_objects", "no such name at all");
    EXPECT_TRUE(none.files.empty());
    // A search without a match still leaves a results dictionary, with no rows in it.
    EXPECT_NE(browsermodel_resultsprobe(), nullptr);
    // A category nobody owns leaves the last results as they were.
    t_dictionary *before = browsermodel_resultsprobe();
    search("nobody", "x");
    // The pointers are compared, so the results must be the very same object and not a new one
    // with equal contents.
    EXPECT_EQ(browsermodel_resultsprobe(), before);
}

TEST_F(CategoryOwners, QueryKindsListTwelveAndRunTheirQueries)
{
    add({"loop", "patcher", "", "abstraction,poly", "", "", "", ""});
    add({"plain", "patcher", "", "", "", "", "", ""});
    t_linklist *kinds = nullptr;
    // The list is made for the caller, who frees it with object_free at the end.
    ASSERT_EQ(querykind_init(&kinds), 0);
    ASSERT_EQ(linklist_getsize(kinds), 12);
    auto label = [&](long i) {
        symbol *s = nullptr;
        object_method(linklist_getindex(kinds, i), gensym("getlabel"), &s);
        return std::string(s ? s->name : "");
    };
    // The labels are translated, so the expected text goes through the same translation and the
    // test holds in any language.
    EXPECT_EQ(label(0), gensym_tr("Patchers")->name);
    EXPECT_EQ(label(11), gensym_tr("Kiv for Tarsk devices")->name);

    long count = -1;
    symbol **names = nullptr, **roles = nullptr;
    // Kind 4 finds "loop" by its "poly" tag and passes over "plain". The roles are not wanted
    // here, and null in their place is accepted.
    object_method(linklist_getindex(kinds, 4), gensym("execute"), &count, &names, nullptr);
    ASSERT_EQ(count, 1);  // poly~ abstractions
    EXPECT_STREQ(names[0]->name, "loop");
    // The arrays belong to the caller, who frees them with sysmem_freeptr. The symbols in them are
    // shared and are not freed.
    sysmem_freeptr(names);

    object_method(linklist_getindex(kinds, 0), gensym("execute"), &count, &names, &roles);
    // At least the two patchers added above; the check leaves room for others in the database.
    ASSERT_GE(count, 2);
    EXPECT_EQ(roles[0], gensym("patcher"));
    sysmem_freeptr(names);
    sysmem_freeptr(roles);

    // Nothing found: the count is 0 and the arrays stay as they were.
    names = roles = (symbol **)this;
    // Both pointers hold the address of the test object as a marker that is compared but not
    // followed. A caller has to look at the count before using or freeing the arrays, since a
    // search that finds nothing does not write them.
    object_method(linklist_getindex(kinds, 1), gensym("execute"), &count, &names, &roles);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, (symbol **)this);
    object_free(kinds);
}

}  // namespace

namespace {

// A 16-bit PCM wave file of the given frames, channels and rate.

// The folder's name in the form the file database's _path holds.
std::string kiv_folder(const std::filesystem::path &native)
{
    short path = 0;
    char name[KIV_PATH_MAX] = "";
    // Goes from the native folder to a path number and from there, with an empty file name, to the
    // folder's own name.
    EXPECT_EQ(path_fromnativefolder(native.c_str(), &path), 0);
    path_topathname(path, "", name);
    std::string s = name;
    // The name can end in a slash, which is taken off so that rows and expected details hold the
    // folder in one form.
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

// Asks for the details of row i and copies the text at once. A mustfree of 0 says that the owner
// keeps the buffer, so it is not freed here.
std::string details_of(object *o, const Found &f, size_t i)
{
    char *text = nullptr;
    char mustfree = 1;
    object_method(o, gensym("makedetails"), f.rows[i], &text, &mustfree);
    EXPECT_EQ(mustfree, 0);
    return text ? text : "";
}

}  // namespace

// Audio files are listed by the length their headers give; a file that does
// not open is reported and never listed.
TEST_F(CategoryOwners, AudioOwnerFiltersByLengthFromTheFiles)
{
    kivtest::TempTree tree;
    tree.file("sounds/click.wav", kivtest::silent_wave_file(4410, 1, 44100));   // 100 ms
    tree.file("sounds/hit's.wav", kivtest::silent_wave_file(72000, 2, 48000));  // 1500 ms
    tree.file("sounds/loop.wav", kivtest::silent_wave_file(176400, 6, 44100));  // 4000 ms
    tree.file("sounds/broken.wav", "not a sound file at all");
    std::string folder = kiv_folder(tree.dir("sounds"));
    for (const char *name : {"click", "hit's", "loop", "broken"})
        add({name, "audiofile", "", "", folder.c_str(), "WAVE", "", ""});
    // The rows' file names carry the suffix the folder holds.
    run("UPDATE _things SET _filename = _name || '.wav' WHERE _kind = 'audiofile'");

    object *audio = owner("browser_audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(tab_labels(audio).size(), 6u);
    // Tab 3 is the one with the length slider: its selection carries a range of milliseconds in
    // place of a name.
    t_dictionary *slider = selection(audio, 3, 0);
    double min = -1, max = -1;
    dictionary_getfloat(slider, gensym("minduration"), &min);
    dictionary_getfloat(slider, gensym("maxduration"), &max);
    EXPECT_DOUBLE_EQ(min, 600);  // the slider's start values
    EXPECT_DOUBLE_EQ(max, 8500);
    object_free(slider);

    // A maximum of 0 means no upper limit, so 0 and 0 let every readable file through. With 100 to
    // 1500, "click.wav" at exactly 100 ms is in and "hit's.wav" at exactly 1500 ms is out.
    struct Case {
        double min, max;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {0, 0, {"click.wav", "hit's.wav", "loop.wav"}},
        {0, 1000, {"click.wav"}},
        {1000, 2000, {"hit's.wav"}},
        {1500, 0, {"hit's.wav", "loop.wav"}},  // the minimum is inside, the maximum outside
        {100, 1500, {"click.wav"}},
        {5000, 0, {}},
    };
    for (const Case &c : cases) {
        // A new dictionary is needed for each case, because search() frees it with the query.
        t_dictionary *extra = dictionary_new();
        dictionary_appendfloat(extra, gensym("minduration"), c.min);
        dictionary_appendfloat(extra, gensym("maxduration"), c.max);
        // The query takes the extra with it.
        EXPECT_EQ(search("browser_audio", "", extra).files, c.files) << c.min << " " << c.max;
    }
    Found hit = search("browser_audio", "it'");
    ASSERT_EQ(hit.files, std::vector<std::string>{"hit's.wav"});
    EXPECT_EQ(hit.shown[0], "hit's");
    // Two channels read as "Stereo", six as "6 Channels". The length has one decimal: 72000 frames
    // at 48000 a second make 1.5 seconds.
    EXPECT_EQ(details_of(audio, hit, 0),
              "Name: hit's.wav<br/><br/>Format: WAVE<br/>Length: 1.5 seconds<br/>Stereo");
    Found loop = search("browser_audio", "loop");
    ASSERT_EQ(loop.files.size(), 1u);
    EXPECT_NE(details_of(audio, loop, 0).find("Length: 4.0 seconds<br/>6 Channels"),
              std::string::npos);
    run("DELETE FROM _things WHERE _kind = 'audiofile'");
}

// Images and snippets get one tab per collection that holds one of them,
// and a tab lists only what its collection holds.
TEST_F(CategoryOwners, ImageAndSnippetTabsFollowCollections)
{
    kivtest::TempTree tree;
    // One byte is enough for these files, as the listing and the tabs do not need a picture that
    // can be read.
    tree.file("pics/a.png", "x");
    tree.file("pics/b.jpg", "x");
    tree.file("snips/riff.kivsnip", "{}");
    std::string pics = kiv_folder(tree.dir("pics")), snips = kiv_folder(tree.dir("snips"));
    add({"a.png", "imagefile", "", "", pics.c_str(), "PNG ", "", ""});
    add({"b.jpg", "imagefile", "", "", pics.c_str(), "JPEG", "", ""});
    add({"riff.kivsnip", "snippetfile", "", "", snips.c_str(), "JSON", "", ""});
    // The folder of this row does not exist. The collection "Photos" names the file nevertheless,
    // and must still not become a snippet tab.
    add({"gone.kivsnip", "snippetfile", "", "", "nowhere:/at all", "JSON", "", ""});
    t_dictionary *d = dictionary_fromjson(
        R"({"collections": [
              {"name": "Photos", "type": "filelist", "contents": ["a.png", "gone.kivsnip"]},
              {"name": "Bits", "type": "filelist", "contents": ["riff.kivsnip", "b.jpg"]}]})");
    ASSERT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);

    object *images = owner("browser_images"), *snippets = owner("browser_snippet");
    ASSERT_NE(images, nullptr);
    ASSERT_NE(snippets, nullptr);
    Found all = search("browser_images", "");
    EXPECT_EQ(all.files, (std::vector<std::string>{"a.png", "b.jpg"}));
    EXPECT_EQ(all.shown, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(details_of(images, all, 0), "<b>a.png</b> <br />" + pics);
    // "All" comes first and the collections follow by name, not in the order they were made, so
    // "Photos" is tab 2 in the selection below.
    EXPECT_EQ(tab_labels(images),
              (std::vector<std::string>{gensym_tr("All")->name, "Bits", "Photos"}));
    EXPECT_EQ(search("browser_images", "", selection(images, 2, 0)).files,
              std::vector<std::string>{"a.png"});

    search("browser_snippet", "");
    // The snippet whose file is not found adds no tab.
    EXPECT_EQ(tab_labels(snippets), (std::vector<std::string>{gensym_tr("All")->name, "Bits"}));
    EXPECT_EQ(search("browser_snippet", "", selection(snippets, 1, 0)).files,
              std::vector<std::string>{"riff.kivsnip"});
    collection_deletenamed("Photos");
    collection_deletenamed("Bits");
    run("DELETE FROM _things WHERE _kind IN ('imagefile', 'snippetfile')");
}

// The images listed are those whose kind a reader opens: drawings as well
// as pictures, whatever the case of their suffix, but no GIF, BMP or TIFF
// file.
TEST_F(CategoryOwners, ImagesListOnlyKindsAReaderOpens)
{
    kivtest::TempTree tree;
    std::string pics = kiv_folder(tree.dir("pics"));
    // The folder stays empty: the rows alone decide what is listed. "b.JPG" stands for an
    // upper-case suffix and "d.svg" for the second kind. The cases are in name order, so the names
    // collected from them can be compared directly with the search.
    const struct {
        const char *name, *kind, *type;
        bool listed;
    } cases[] = {
        {"a.png", "imagefile", "PNG ", true},  {"b.JPG", "imagefile", "JPEG", true},
        {"c.gif", "imagefile", "GIFf", false}, {"d.svg", "vectorimagefile", "svg ", true},
        {"e.bmp", "imagefile", "BMPf", false}, {"f.tiff", "imagefile", "TIFF", false},
        {"g.tif", "imagefile", "TIFF", false},
    };
    std::vector<std::string> listed;
    for (const auto &c : cases) {
        add({c.name, c.kind, "", "", pics.c_str(), c.type, "", ""});
        if (c.listed)
            listed.push_back(c.name);
    }
    EXPECT_EQ(search("browser_images", "").files, listed);
    run("DELETE FROM _things WHERE _kind IN ('imagefile', 'vectorimagefile')");
}

// An image's details name the size its header states, read from the file
// the row names; a file that states none is shown without a size.
TEST_F(CategoryOwners, ImageDetailsNameTheSizeTheFileStates)
{
    kivtest::TempTree tree;
    const std::filesystem::path fixtures = std::filesystem::path(KIV_TEST_DATA) / "imagesize";
    tree.dir("pics");
    // Works on copies, because one of the pictures is deleted further down and the fixtures must
    // stay.
    for (const char *name : {"small.png", "progressive.jpg", "cut.png"})
        std::filesystem::copy_file(fixtures / name, tree.dir("pics") / name);
    tree.file("pics/text.jpg", "not a picture");
    std::string pics = kiv_folder(tree.dir("pics"));
    // The two .jpg files get the type "PNG " too. "progressive.jpg" still yields its 9 x 4, so the
    // size does not depend on that column.
    for (const char *name : {"small.png", "progressive.jpg", "cut.png", "text.jpg"})
        add({name, "imagefile", "", "", pics.c_str(), "PNG ", "", ""});
    object *images = owner("browser_images");
    ASSERT_NE(images, nullptr);
    Found all = search("browser_images", "");
    ASSERT_EQ(all.files,
              (std::vector<std::string>{"cut.png", "progressive.jpg", "small.png", "text.jpg"}));
    // In name order, like the rows found. Where no size is known the brackets are left out, but
    // the blank before the line break stays.
    const std::string expected[] = {
        "<b>cut.png</b> <br />" + pics,
        "<b>progressive.jpg</b> (9 x 4)<br />" + pics,
        "<b>small.png</b> (7 x 5)<br />" + pics,
        "<b>text.jpg</b> <br />" + pics,
    };
    for (size_t i = 0; i < all.files.size(); ++i)
        EXPECT_EQ(details_of(images, all, i), expected[i]);
    // The size is kept with the row: the details come back the same once the
    // file is gone.
    std::filesystem::remove(tree.dir("pics") / "small.png");
    // Row 2 is "small.png", whose details were already asked for while the file was there. That
    // first call is what put the size into the row.
    EXPECT_EQ(details_of(images, all, 2), expected[2]);
    run("DELETE FROM _things WHERE _kind = 'imagefile'");
}

// The snippet browser of a patcher lists the snippets of its domain only.
TEST_F(CategoryOwners, SnippetOwnerListsItsDomain)
{
    add({"plain.kivsnip", "snippetfile", "", "", "u:/s", "JSON", "", ""});
    add({"dsp.kivsnip", "snippetfile", "", "", "u:/s", "JSON", "", ""});
    add({"factory.kivsnip", "snippetfile", "", "", "OQZ:/snippets/x", "JSON", "", ""});
    // add() does not fill _meta, so the domain is set afterwards. The other two rows stay without
    // one.
    run("UPDATE _things SET _meta = '{\"domain\": \"morlaudio\"}' WHERE _filename = "
        "'dsp.kivsnip'");
    // "dsp.kivsnip" is left out for its domain. "factory.kivsnip" differs from the listed row in
    // nothing but its name and its "OQZ:/" path.
    EXPECT_EQ(search("browser_snippet", "").files, std::vector<std::string>{"plain.kivsnip"});
    object *dsp = nullptr;
    categoryowner_get(gensym("browser_snippet"), gensym("dsp.morl"), &dsp);
    ASSERT_NE(dsp, nullptr);
    char *sql = nullptr;
    // search() is tied to the "box" name space, so this owner is asked for its SQL directly and
    // run() executes it. The name space "dsp.morl" goes with the domain "morlaudio".
    object_method(dsp, gensym("query"), gensym(""), nullptr, &sql);
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(run(sql), std::vector<std::string>{"dsp.kivsnip"});
    run("DELETE FROM _things WHERE _kind = 'snippetfile'");
}

// The Videos category lists the movies whose files are found, never a
// lesson's, by name without the extension, in a photo grid at first.
TEST_F(CategoryOwners, VideoOwnerListsFoundMoviesOutsideLessons)
{
    kivtest::TempTree tree;
    tree.file("clips/walk.mp4", "a movie");
    // This file does exist, so a missing file cannot be the reason why it is not listed; its
    // folder is what sets it apart from "walk.mp4".
    tree.file("lessons/step.mp4", "a lesson's movie");
    const std::string clips = kiv_folder(tree.dir("clips"));
    const std::string lessons = kiv_folder(tree.dir("lessons"));
    add({"walk.mp4", "moviefile", "", "", clips.c_str(), "MPG4", "", ""});
    add({"step.mp4", "moviefile", "", "", lessons.c_str(), "MPG4", "", ""});
    // The folder in this row does not exist, so the movie cannot be found.
    add({"gone.mp4", "moviefile", "", "", (clips + "/nowhere").c_str(), "MPG4", "", ""});
    object *videos = owner("browser_video");
    ASSERT_NE(videos, nullptr);
    Found all = search("browser_video", "");
    EXPECT_EQ(all.files, std::vector<std::string>{"walk.mp4"});
    EXPECT_EQ(all.shown, std::vector<std::string>{"walk"});
    EXPECT_EQ(details_of(videos, all, 0), "<b>walk.mp4</b> <br />" + clips);
    EXPECT_EQ(object_attr_getsym(videos, gensym("results_classname")), gensym("photogrid"));

    run("DELETE FROM _things WHERE _kind = 'moviefile'");
}

// A view chosen in one image browser is where the next one opens.
TEST_F(CategoryOwners, ImageOwnerRemembersItsView)
{
    object *first = owner("browser_images");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_attr_getsym(first, gensym("results_classname")), gensym("photogrid"));
    object_attr_setsym(first, gensym("results_classname"), gensym("results"));
    // The changed view has to reach the next owner through this close, so the call comes before
    // that owner is asked for.
    object_method(first, gensym("close"));
    object *next = nullptr;
    // Asks in another name space, because the same one would give back the first owner, whose
    // attribute was set directly.
    categoryowner_get(gensym("browser_images"), gensym("rvl.morl"), &next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(object_attr_getsym(next, gensym("results_classname")), gensym("results"));
    // Puts the starting view back and closes once more, so the remembered view is the photo grid
    // again.
    object_attr_setsym(first, gensym("results_classname"), gensym("photogrid"));
    object_method(first, gensym("close"));
}
