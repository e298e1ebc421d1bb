// The search language: the worked condition texts a typed search builds
// (the whole condition parenthesized, {F} the examples filter, the ORDER BY
// of "lastadded" apart after "|"), and the normalized texts it prints.

#include "probes/probes.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

std::string where(const char *search, long *err = nullptr)
{
    char text[16384];
    long e = searchterm_whereprobe(search, text, sizeof text);
    if (err)
        *err = e;
    return text;
}

std::string with_filter(std::string text)
{
    for (size_t at; (at = text.find("{F}")) != std::string::npos;)
        text.replace(at, 3, searchterm_filterprobe());
    return text;
}

TEST(SearchCondition, WorkedTexts)
{
    struct Case {
        const char *search;
        const char *expected;
    } cases[] = {
        {"loop",
         "(((_filename LIKE 'loop%' ) OR (_name LIKE 'loop%'  OR (_filename LIKE '%loop%' ) OR "
         "(_name LIKE '%loop%' ) OR (_tags LIKE 'loop%' OR _tags LIKE '% loop%' ) OR (_desc LIKE "
         "'loop%' OR _desc LIKE '% loop%' OR _desc LIKE '%.loop%' OR _desc LIKE '%-loop%' OR "
         "_desc LIKE '%\\_loop%' ESCAPE '\\'))) ) AND{F}|"},
        {"lo",
         "(((_filename LIKE 'lo%' ) OR (_name LIKE 'lo%'  OR _filename LIKE '% lo%' OR _filename "
         "LIKE '%.lo%' OR _filename LIKE '%-lo%' OR _filename LIKE '%\\_lo%' ESCAPE '\\' OR _name "
         "LIKE '% lo%' OR _name LIKE '%.lo%' OR _name LIKE '%-lo%' OR _name LIKE '%\\_lo%' ESCAPE "
         "'\\')) ) AND{F}|"},
        {"a NOT b",
         "(((_filename LIKE 'a%' ) OR (_name LIKE 'a%' )) AND NOT((_filename LIKE 'b%' ) OR "
         "(_name LIKE 'b%' )) ) AND{F}|"},
        {"tag:ambient OR tag:drone",
         "( (_tags LIKE 'ambient%' OR _tags LIKE '% ambient%' OR _tags LIKE '%,ambient%' ) OR "
         "(_tags LIKE 'drone%' OR _tags LIKE '% drone%' OR _tags LIKE '%,drone%' ) ) AND{F}|"},
        {"NOT kind:audio", "( ((_kind IS NOT 'audiofile') ) ) AND{F}|"},
        {"kind:picture", "( ((_kind IN ('imagefile', 'vectorimagefile')) ) ) AND{F}|"},
        {"kind:foo'bar", "( ((_kind IS 'foo''bar') ) ) AND{F}|"},
        {"package:NULL", "( ((_package IS NULL OR _package IS '') ) )|"},
        {"NOT package:NULL", "( ((_package IS NOT NULL AND _package IS NOT '') ) )|"},
        {"package:mytools name:seq before:2014/3/5",
         "( ((_filename LIKE 'seq%' OR _filename LIKE '% seq%' OR _filename LIKE '%.seq%' OR "
         "_filename LIKE '%-seq%' OR _filename LIKE '%\\_seq%' ESCAPE '\\') OR (_name LIKE 'seq%' "
         "OR _name LIKE '% seq%' OR _name LIKE '%.seq%' OR _name LIKE '%-seq%' OR _name LIKE "
         "'%\\_seq%' ESCAPE '\\')) AND (_modified < '2014-03-05') AND ((_package IS 'mytools' "
         "COLLATE NOCASE) ) )|"},
        {"path:drums", "( (_path LIKE '%drums%' ) )|"},
        {"lastadded:20",
         "( (_added > (SELECT _value from _environment WHERE _key IS 'builddate')) )|ORDER BY "
         "_added  DESC LIMIT 20 "},
        {"kind:audio kind:video loop",
         "(  (  ((_kind IS 'moviefile') OR (_kind IS 'audiofile') )  ) AND((_filename LIKE "
         "'loop%' ) OR (_name LIKE 'loop%'  OR (_filename LIKE '%loop%' ) OR (_name LIKE '%loop%' "
         ") OR (_tags LIKE 'loop%' OR _tags LIKE '% loop%' ) OR (_desc LIKE 'loop%' OR _desc LIKE "
         "'% loop%' OR _desc LIKE '%.loop%' OR _desc LIKE '%-loop%' OR _desc LIKE '%\\_loop%' "
         "ESCAPE '\\'))) ) AND{F}|"},
        {"NOT (a b)",
         "( NOT ( ((_filename LIKE 'a%' ) OR (_name LIKE 'a%' )) AND((_filename LIKE 'b%' ) OR "
         "(_name LIKE 'b%' ))  ) ) AND{F}|"},
        // A leading NOT on the first plain word is kept.
        {"NOT a", "(NOT((_filename LIKE 'a%' ) OR (_name LIKE 'a%' )) ) AND{F}|"},
        {"a_b",
         "(((_filename LIKE 'a\\_b%' ESCAPE '\\' ) OR (_name LIKE 'a\\_b%' ESCAPE '\\'  OR "
         "(_filename LIKE '%a\\_b%' ESCAPE '\\' ) OR (_name LIKE '%a\\_b%' ESCAPE '\\' ) OR (_tags "
         "LIKE 'a\\_b%' ESCAPE '\\' OR _tags LIKE '% a\\_b%' ESCAPE '\\' ) OR (_desc LIKE "
         "'a\\_b%' ESCAPE '\\' OR _desc LIKE '% a\\_b%' ESCAPE '\\' OR _desc LIKE '%.a\\_b%' "
         "ESCAPE '\\' OR _desc LIKE '%-a\\_b%' ESCAPE '\\' OR _desc LIKE '%\\_a\\_b%' ESCAPE "
         "'\\'))) ) AND{F}|"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(where(c.search), with_filter(c.expected)) << c.search;
}

// What a word finds, run against a table of the searched columns: a word
// holding the escape character (a backslash, "_" or "%") matches it as
// itself, not as a wildcard or as two backslashes.
TEST(SearchCondition, WordsWithEscapedCharactersFindTheirFiles)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE _things (_filename, _name, _tags, _desc, _path, _kind);"
                           "INSERT INTO _things VALUES ('back\\slash.kivpat', 'back\\slash', '', "
                           "'', '/home/u/back\\slash.kivpat', 'patcher');"
                           "INSERT INTO _things VALUES ('a_b.kivpat', 'a_b', '', '', "
                           "'/home/u/a_b.kivpat', 'patcher');"
                           "INSERT INTO _things VALUES ('axb.kivpat', 'axb', '', '', "
                           "'/home/u/axb.kivpat', 'patcher');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto found = [&](const char *search) {
        std::string condition = where(search);
        condition = condition.substr(0, condition.find('|'));
        std::string sql = "SELECT _filename FROM _things WHERE " + condition + " ORDER BY 1";
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        std::vector<std::string> names;
        while (st && sqlite3_step(st) == SQLITE_ROW)
            names.push_back((const char *)sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return names;
    };
    EXPECT_EQ(found("back\\slash"), std::vector<std::string>{"back\\slash.kivpat"});
    EXPECT_EQ(found("name:back\\slash"), std::vector<std::string>{"back\\slash.kivpat"});
    EXPECT_EQ(found("a_b"), std::vector<std::string>{"a_b.kivpat"});
    EXPECT_EQ(found("axb"), std::vector<std::string>{"axb.kivpat"});
    sqlite3_close(db);
}

TEST(SearchCondition, SearchesThatWriteNothing)
{
    for (const char *search : {"factory:true", "foo:bar", "before:soon", "(foo:x bar:y)", ""}) {
        long err = 0;
        where(search, &err);
        EXPECT_EQ(err, -1) << search;
    }
    // The last factory term wins.
    EXPECT_EQ(where("factory:true kind:audio"), "( ((_kind IS 'audiofile') ) )|");
    EXPECT_EQ(where("factory:true factory:false kind:audio"),
              with_filter("( ((_kind IS 'audiofile') ) ) AND{F}|"));
    // The filter quotes with single quotes only.
    EXPECT_EQ(std::string(searchterm_filterprobe()).find('"'), std::string::npos);
}

// Groups nest only so deep: a text nesting deeper (a document's or a saved
// file's, never a typed one) is nothing to search for, refused before any
// walk of the tree recurses through it.
TEST(SearchCondition, DeepNestingIsNothingToSearchFor)
{
    auto nested = [](size_t depth) {
        return std::string(depth, '(') + "loop" + std::string(depth, ')');
    };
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
        EXPECT_EQ(searchterm_printprobe(text.c_str(), printed, sizeof printed), c.err) << c.depth;
    }
    // Unclosed groups count as deeply as closed ones.
    long err = 0;
    where((std::string(20000, '(') + "loop").c_str(), &err);
    EXPECT_EQ(err, -1);
}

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
        EXPECT_STREQ(text, c.printed) << c.search;
    }
    char text[64];
    EXPECT_EQ(searchterm_printprobe("   ", text, sizeof text), -1);
}

}  // namespace
