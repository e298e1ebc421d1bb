// The search language: the worked condition texts a typed search builds
// (the whole condition parenthesized, {F} the examples filter, the ORDER BY
// of "lastadded" apart after "|", a "?" for each value) with the values bound
// to them, and the normalized texts it prints.

#include "probes/probes.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Checks the search language from both ends: the SQL condition a typed search becomes, and the
// normalized text it prints. where() and values() fetch the condition and its bound values from
// the probes, and the two with_filter helpers expand the {F} marker so that the expected texts
// needn't repeat the examples filter. One test compares these texts literally, another runs them
// in an in-memory SQLite table, and the rest cover searches that are refused. Text and values
// belong together: the n-th value fills the n-th "?", so a change in the order of one must be
// matched in the other.
std::string where(const char *search, long *err = nullptr)
{
    char text[16384];
    long e = searchterm_whereprobe(search, text, sizeof text);
    if (err)
        *err = e;
    return text;
}

// The values bound to the condition's "?"s, in order.
std::vector<std::string> values(const char *search)
{
    // Asks for values by rising index until the probe returns nonzero, so the length of the result
    // is the number of values the search binds.
    std::vector<std::string> out;
    char text[4096];
    for (long i = 0; searchterm_wherevalueprobe(search, i, text, sizeof text) == 0; ++i)
        out.emplace_back(text);
    return out;
}

std::string with_filter(std::string text)
{
    // Searches from the start again after each replacement, so it ends only because the filter
    // text doesn't itself contain the marker.
    for (size_t at; (at = text.find("{F}")) != std::string::npos;)
        text.replace(at, 3, searchterm_filterprobe());
    return text;
}

// The filter comes last in a condition, and its values after the search's.
std::vector<std::string> with_filter_values(const std::string &expected,
                                            std::vector<std::string> values)
{
    // A condition without the marker carries no filter and so gets no extra values. The probe ends
    // its list with a null pointer.
    if (expected.find("{F}") != std::string::npos)
        for (long i = 0; const char *v = searchterm_filtervalueprobe(i); ++i)
            values.emplace_back(v);
    return values;
}

// The length of a plain word decides how widely it is looked for. "a" matches only at the start of
// the file name or name, with 2 values. "lo" also matches after a space, dot, hyphen or
// underscore, with 10. "loop" matches anywhere in both and also looks in tags and description,
// with 11; "a_b" shows that three characters are enough for this.
TEST(SearchCondition, WorkedTexts)
{
    // The rows without {F} show which terms drop the examples filter: package, path and lastadded,
    // whereas kind and tag keep it. Terms may come out in another order than typed:
    // "package:mytools name:seq before:2014/3/5" gives name, date, package, and its date is padded
    // to "2014-03-05" so that comparing text compares dates. Two kinds are joined with OR, the
    // last typed first.
    struct Case {
        const char *search;
        const char *expected;
        std::vector<std::string> values;
    } cases[] = {
        {"loop",
         "(((_filename LIKE ? ) OR (_name LIKE ?  OR (_filename LIKE ? ) OR (_name LIKE ? ) OR "
         "(_tags LIKE ? OR _tags LIKE ? ) OR (_desc LIKE ? OR _desc LIKE ? OR _desc LIKE ? OR "
         "_desc LIKE ? OR _desc LIKE ? ESCAPE '\\'))) ) AND{F}|",
         {"loop%", "loop%", "%loop%", "%loop%", "loop%", "% loop%", "loop%", "% loop%", "%.loop%",
          "%-loop%", "%\\_loop%"}},
        {"lo",
         "(((_filename LIKE ? ) OR (_name LIKE ?  OR _filename LIKE ? OR _filename LIKE ? OR "
         "_filename LIKE ? OR _filename LIKE ? ESCAPE '\\' OR _name LIKE ? OR _name LIKE ? OR "
         "_name LIKE ? OR _name LIKE ? ESCAPE '\\')) ) AND{F}|",
         {"lo%", "lo%", "% lo%", "%.lo%", "%-lo%", "%\\_lo%", "% lo%", "%.lo%", "%-lo%",
          "%\\_lo%"}},
        {"a NOT b",
         "(((_filename LIKE ? ) OR (_name LIKE ? )) AND NOT((_filename LIKE ? ) OR (_name LIKE "
         "? )) ) AND{F}|",
         {"a%", "a%", "b%", "b%"}},
        {"tag:ambient OR tag:drone",
         "( (_tags LIKE ? OR _tags LIKE ? OR _tags LIKE ? ) OR (_tags LIKE ? OR _tags LIKE ? "
         "OR _tags LIKE ? ) ) AND{F}|",
         {"ambient%", "% ambient%", "%,ambient%", "drone%", "% drone%", "%,drone%"}},
        {"NOT kind:audio", "( ((_kind IS NOT ?) ) ) AND{F}|", {"audiofile"}},
        {"kind:picture", "( ((_kind IN ('imagefile', 'vectorimagefile')) ) ) AND{F}|", {}},
        {"kind:foo'bar", "( ((_kind IS ?) ) ) AND{F}|", {"foo'bar"}},
        {"package:NULL", "( ((_package IS NULL OR _package IS '') ) )|", {}},
        {"NOT package:NULL", "( ((_package IS NOT NULL AND _package IS NOT '') ) )|", {}},
        {"package:mytools name:seq before:2014/3/5",
         "( ((_filename LIKE ? OR _filename LIKE ? OR _filename LIKE ? OR _filename LIKE ? OR "
         "_filename LIKE ? ESCAPE '\\') OR (_name LIKE ? OR _name LIKE ? OR _name LIKE ? OR "
         "_name LIKE ? OR _name LIKE ? ESCAPE '\\')) AND (_modified < ?) AND ((_package IS ? "
         "COLLATE NOCASE) ) )|",
         {"seq%", "% seq%", "%.seq%", "%-seq%", "%\\_seq%", "seq%", "% seq%", "%.seq%", "%-seq%",
          "%\\_seq%", "2014-03-05", "mytools"}},
        {"path:drums", "( (_path LIKE ? ) )|", {"%drums%"}},
        {"lastadded:20",
         "( (_added > (SELECT _value from _environment WHERE _key IS 'builddate')) )|ORDER BY "
         "_added  DESC LIMIT 20 ",
         {}},
        {"kind:audio kind:video loop",
         "(  (  ((_kind IS ?) OR (_kind IS ?) )  ) AND((_filename LIKE ? ) OR (_name LIKE ?  "
         "OR (_filename LIKE ? ) OR (_name LIKE ? ) OR (_tags LIKE ? OR _tags LIKE ? ) OR "
         "(_desc LIKE ? OR _desc LIKE ? OR _desc LIKE ? OR _desc LIKE ? OR _desc LIKE ? ESCAPE "
         "'\\'))) ) AND{F}|",
         {"moviefile", "audiofile", "loop%", "loop%", "%loop%", "%loop%", "loop%", "% loop%",
          "loop%", "% loop%", "%.loop%", "%-loop%", "%\\_loop%"}},
        {"NOT (a b)",
         "( NOT ( ((_filename LIKE ? ) OR (_name LIKE ? )) AND((_filename LIKE ? ) OR (_name "
         "LIKE ? ))  ) ) AND{F}|",
         {"a%", "a%", "b%", "b%"}},
        // A leading NOT on the first plain word is kept.
        {"NOT a", "(NOT((_filename LIKE ? ) OR (_name LIKE ? )) ) AND{F}|", {"a%", "a%"}},
        {"a_b",
         "(((_filename LIKE ? ESCAPE '\\' ) OR (_name LIKE ? ESCAPE '\\'  OR (_filename LIKE ? "
         "ESCAPE '\\' ) OR (_name LIKE ? ESCAPE '\\' ) OR (_tags LIKE ? ESCAPE '\\' OR _tags "
         "LIKE ? ESCAPE '\\' ) OR (_desc LIKE ? ESCAPE '\\' OR _desc LIKE ? ESCAPE '\\' OR "
         "_desc LIKE ? ESCAPE '\\' OR _desc LIKE ? ESCAPE '\\' OR _desc LIKE ? ESCAPE '\\'))) "
         ") AND{F}|",
         {"a\\_b%", "a\\_b%", "%a\\_b%", "%a\\_b%", "a\\_b%", "% a\\_b%", "a\\_b%", "% a\\_b%",
          "%.a\\_b%", "%-a\\_b%", "%\\_a\\_b%"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(where(c.search), with_filter(c.expected)) << c.search;
        // Checked apart from the text because the text shows only "?". This is where an escaped
        // "_" or a quote kept as typed, such as "foo'bar", becomes visible.
        EXPECT_EQ(values(c.search), with_filter_values(c.expected, c.values)) << c.search;
    }
}

// What a search finds, run against a table of the searched columns with its
// values bound: a word holding the escape character (a backslash, "_" or
// "%") matches it as itself, not as a wildcard or as two backslashes, and a
// quote is a character of the word, never the end of a string.
TEST(SearchCondition, SearchesFindTheirFiles)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The rows are near misses of one another: an unescaped "_" in "a_b" would also match "axb". A
    // doubled quote in this SQL is one quote in the stored value, and a backslash has no special
    // meaning in an SQL string, so the first name holds a single one.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE _things (_filename, _name, _tags, _desc, _path, _kind, "
                           "_package, _modified);"
                           "INSERT INTO _things VALUES ('back\\slash.kivpat', 'back\\slash', '', "
                           "'', '/home/u/back\\slash.kivpat', 'patcher', '', '');"
                           "INSERT INTO _things VALUES ('a_b.kivpat', 'a_b', '', '', "
                           "'/home/u/a_b.kivpat', 'patcher', '', '');"
                           "INSERT INTO _things VALUES ('axb.kivpat', 'axb', '', '', "
                           "'/home/u/axb.kivpat', 'patcher', '', '');"
                           "INSERT INTO _things VALUES ('it''s.wav', 'it''s', 'drone', '', "
                           "'/home/u/it''s.wav', 'audiofile', 'Tom''s', '2014-03-01');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto found = [&](const char *search) {
        std::string condition = where(search);
        // Only the part before "|" belongs in the WHERE clause; what follows is the separate ORDER
        // BY text.
        condition = condition.substr(0, condition.find('|'));
        // Sorting by the first column gives the file names a fixed order to compare.
        std::string sql = "SELECT _filename FROM _things WHERE " + condition + " ORDER BY 1";
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        const std::vector<std::string> bound = values(search);
        // A "?" left without a value would be NULL, and a comparison with NULL matches nothing, so
        // a miscount could pass for a search that finds no files.
        EXPECT_EQ(sqlite3_bind_parameter_count(st), (int)bound.size()) << sql;
        // SQLite numbers parameters from 1, hence the i + 1. SQLITE_TRANSIENT makes it copy each
        // text.
        for (size_t i = 0; i < bound.size(); ++i)
            sqlite3_bind_text(st, (int)i + 1, bound[i].c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> names;
        // After a failed prepare the statement is null, so the loop is skipped; finalizing a null
        // statement does nothing.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            names.push_back((const char *)sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return names;
    };
    using names = std::vector<std::string>;
    // In the last two searches the quote would end a string if it were pasted into the SQL, and
    // '1'='1' would then match all rows. Bound as a value it is an odd word that no file has. The
    // package search finds "Tom's" from "tom's" because that comparison ignores case, and the
    // after: search fails on the date, 2014-03-01.
    struct Case {
        const char *search;
        names files;
    } cases[] = {
        {"back\\slash", {"back\\slash.kivpat"}},
        {"name:back\\slash", {"back\\slash.kivpat"}},
        {"a_b", {"a_b.kivpat"}},
        {"axb", {"axb.kivpat"}},
        {"it's", {"it's.wav"}},
        {"name:it's", {"it's.wav"}},
        {"path:it's kind:audio", {"it's.wav"}},
        {"package:\"tom's\" before:2014-03-05", {"it's.wav"}},
        {"after:2014-03-05 package:tom's", {}},
        {"x') OR ('1'='1", {}},
        {"kind:x') OR ('1'='1", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(found(c.search), c.files) << c.search;
    // Comes after the last search, as SQLite refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_close(db);
}

TEST(SearchCondition, SearchesThatWriteNothing)
{
    // These leave no condition behind: a factory term only switches the filter, and unknown fields
    // or unreadable dates are dropped, even when a group holds nothing else.
    for (const char *search : {"factory:true", "foo:bar", "before:soon", "(foo:x bar:y)", ""}) {
        // Starts at 0, so the -1 must come from the probe.
        long err = 0;
        where(search, &err);
        EXPECT_EQ(err, -1) << search;
    }
    // The last factory term wins.
    EXPECT_EQ(where("factory:true kind:audio"), "( ((_kind IS ?) ) )|");
    // With factory:true the filter is gone from the values too, leaving only the kind.
    EXPECT_EQ(values("factory:true kind:audio"), std::vector<std::string>{"audiofile"});
    // The later factory:false brings the filter back, and its values follow the kind's.
    EXPECT_EQ(where("factory:true factory:false kind:audio"),
              with_filter("( ((_kind IS ?) ) ) AND{F}|"));
    EXPECT_EQ(values("factory:true factory:false kind:audio"),
              with_filter_values("{F}", {"audiofile"}));
    // The filter quotes with single quotes only.
    EXPECT_EQ(std::string(searchterm_filterprobe()).find('"'), std::string::npos);
}

// Groups nest only so deep: a text nesting deeper (a document's or a saved
// file's, never a typed one) is nothing to search for, refused before any
// walk of the tree recurses through it.
TEST(SearchCondition, DeepNestingIsNothingToSearchFor)
{
    // nested(2) gives "((loop))", so the depth is the number of groups around the word.
    auto nested = [](size_t depth) {
        return std::string(depth, '(') + "loop" + std::string(depth, ')');
    };
    // 32 and 33 sit on either side of the limit. The last depth is far beyond it, where a walk
    // recursing once per group could run out of stack.
    struct Case {
        size_t depth;
        long err;
    } cases[] = {{2, 0}, {32, 0}, {33, -1}, {20000, -1}};
    for (const Case &c : cases) {
        const std::string text = nested(c.depth);
        long err = 0;
        where(text.c_str(), &err);
        EXPECT_EQ(err, c.err) << c.depth;
        char printed[16384];
        // Printing has to refuse at the same depth as building the condition, since both start
        // from the same kind of nested text.
        EXPECT_EQ(searchterm_printprobe(text.c_str(), printed, sizeof printed), c.err) << c.depth;
    }
    // Unclosed groups count as deeply as closed ones.
    long err = 0;
    where((std::string(20000, '(') + "loop").c_str(), &err);
    // Missing closing brackets are not the cause: the normalized texts below show a stray "("
    // simply being dropped. The depth alone gives the -1.
    EXPECT_EQ(err, -1);
}

// Printing drops what carries no meaning: brackets around a single term, quotes, an unclosed
// quote, stray brackets and an OR before NOT. Kinds given separately are gathered into one group,
// the last typed first, while a group typed as such keeps its order. Lower-case "and" and "or"
// stay ordinary words, as does "ANDROID", which merely begins with an operator's letters.
TEST(SearchLanguage, NormalizedTexts)
{
    struct Case {
        const char *search;
        const char *printed;
    } cases[] = {
        {"kind:(audio video)", "kind:(audio OR video)"},
        {"kind:audio kind:video loop", "kind:(video OR audio) loop"},
        {"NOT (a b)", "NOT (NOT a b)"},
        {"name:\"step seq\"", "name:step seq"},
        {"\"ab", "ab"},
        {"(a)", "a"},
        {"((a))", "a"},
        {"kind:", "kind:"},
        {"a OR NOT b", "a NOT b"},
        {"and or ANDROID", "and or ANDROID"},
        {"a ) b (", "a b"},
    };
    for (const Case &c : cases) {
        char text[4096];
        searchterm_printprobe(c.search, text, sizeof text);
        // Compares the characters; EXPECT_EQ on these two would compare addresses.
        EXPECT_STREQ(text, c.printed) << c.search;
    }
    char text[64];
    // Blanks alone hold no term, so there is nothing to print and the probe reports -1.
    EXPECT_EQ(searchterm_printprobe("   ", text, sizeof text), -1);
}

}  // namespace
