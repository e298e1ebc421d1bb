// Localisation: the CSV and quoted-pair string tables, mayquote, the guard
// that keeps a translated format from naming other conversions than its
// English text, the language choice and the plain-name check for names that
// come from a server.

#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Feeds literal text to the string table parsers and reads the result back through symbol_tr, then
// tries the language choice, the update check and the start-up reading on real folders. The table
// outlives a test, so the fixture clears it on both sides of each one. The file tests build their
// paths from XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR, which must be set before they run. Where
// messages matter, a ConsoleCapture is created before the call that posts them.
class Translation : public testing::Test
{
protected:
    void SetUp() override { translation_clear(); }
    void TearDown() override { translation_clear(); }
    static std::string tr(const char *english) { return symbol_tr(gensym(english))->name; }
};

}  // namespace

TEST_F(Translation, CsvLinesMapTheirFirstFieldToTheirLast)
{
    // With three fields the middle one is ignored: "Save,Sauver,Enregistrer" gives "Enregistrer".
    // Inside quotes a comma is plain text and a doubled quote stands for one. The file text of the
    // backslash case holds two backslashes and its key one. The carriage return before a line feed
    // does not become part of the value.
    struct Case {
        const char *file;
        const char *key;
        const char *value;
    } const cases[] = {
        {"Open,Ouvrir\n", "Open", "Ouvrir"},
        {"Save,Sauver,Enregistrer\n", "Save", "Enregistrer"},
        {"\"Cut, then paste\",Couper\n", "Cut, then paste", "Couper"},
        {"\"Say \"\"hi\"\"\",Salut\n", "Say \"hi\"", "Salut"},
        {"Back\\\\slash,x\n", "Back\\slash", "x"},
        {"Windows,Fenetres\r\n", "Windows", "Fenetres"},
        // The last line keeps its whole text without a line feed.
        {"A,B\nLast,Dernier", "Last", "Dernier"},
        {"A,B\n\"Quoted\",\"Fin\"", "Quoted", "Fin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        translation_clear();
        translation_parsecsv(c.file, (long)strlen(c.file));
        EXPECT_EQ(tr(c.key), c.value);
    }
    // One field: an entry without a translation, which shows the English text.
    const char *one = "Alone\n";
    translation_parsecsv(one, (long)strlen(one));
    // An entry that is not in the table also shows its English text, so this checks what the user
    // sees and not whether an entry was stored.
    EXPECT_EQ(tr("Alone"), "Alone");
    // A field still open at the end of the line is dropped.
    const char *open = "Key,\"never closed\n";
    translation_parsecsv(open, (long)strlen(open));
    // Had the open field been kept, this would read "never closed".
    EXPECT_EQ(tr("Key"), "Key");
}

TEST_F(Translation, QuotedPairsSpaceTheirPercentSigns)
{
    // A space is put before a percent sign that lacks one, so "x%d" in the file is found under "x
    // %d". A space after the sign moves in front of it, "v% d" becoming "v %d", and a percent sign
    // that ends the string stays as it is. The equals sign and semicolon between and after the
    // strings are optional.
    struct Case {
        const char *file;
        const char *key;
        const char *value;
    } const cases[] = {
        {"\"Open\" = \"Ouvrir\";", "Open", "Ouvrir"}, {"\"a\\\"b\" \"c\"", "a\"b", "c"},
        {"\"x%d\" \"y%d\"", "x %d", "y %d"},          {"\"x %d\" \"y %d\"", "x %d", "y %d"},
        {"\"v% d\" \"w% d\"", "v %d", "w %d"},        {"\"end%\" \"fin%\"", "end%", "fin%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        translation_clear();
        translation_parsequoted(c.file, (long)strlen(c.file));
        EXPECT_EQ(tr(c.key), c.value);
    }
    // A pair cut short adds nothing and reads nothing past the text.
    const char *cut = "\"One\" \"Un";
    translation_clear();
    translation_parsequoted(cut, (long)strlen(cut));
    EXPECT_EQ(tr("One"), "One");
    // A string longer than 4000 characters is refused.
    std::string longone = "\"" + std::string(4001, 'k') + "\" \"v\"";
    translation_parsequoted(longone.c_str(), (long)longone.size());
    // The table is empty here, so the 4001 letters come back unchanged; an accepted pair would
    // have given "v".
    EXPECT_EQ(tr(std::string(4001, 'k').c_str()), std::string(4001, 'k'));
}

TEST_F(Translation, MayquoteQuotesOnlyTextWithSpaces)
{
    EXPECT_STREQ(mayquote("plain"), "plain");
    EXPECT_STREQ(mayquote("two words"), "\"two words\"");
    // Text that already has its quotes is returned as it is, although it contains a space, so
    // quoting twice does no harm.
    EXPECT_STREQ(mayquote("\"already quoted\""), "\"already quoted\"");
    std::string huge(600, 'a');
    // The space forces quoting. The whole result would be 602 characters with its two quotes, and
    // it is cut to 512.
    huge[3] = ' ';
    EXPECT_EQ(strlen(mayquote(huge.c_str())), 512u);
}

TEST_F(Translation, AHostileTranslatedFormatIsNeverUsed)
{
    // The first row asks for more arguments than its English text and includes %n, which writes
    // through a pointer; the call below passes just a number and a string. The second row keeps
    // %ld and is used. The third turns %s into %d and is refused. The guard thus works row by row,
    // and one bad row does not discard the table.
    const char *csv = "\"can't load patcher: error %d opening %s\",\"%s %s %s %n\"\n"
                      "\"%ld items\",\"%ld elements\"\n"
                      "\"%s: no such translation\",\"%d: pas de traduction\"\n";
    kivtest::ConsoleCapture console;
    translation_parsecsv(csv, (long)strlen(csv));
    char buffer[64];
    long n = sprintf_tr(buffer, sizeof buffer, "can't load patcher: error %d opening %s", -43,
                        "a.kivpat");
    EXPECT_STREQ(buffer, "can't load patcher: error -43 opening a.kivpat");
    EXPECT_EQ(n, (long)strlen(buffer));
    EXPECT_STREQ(str_tr("%s: no such translation"), "%s: no such translation");
    sprintf_tr(buffer, sizeof buffer, "%ld items", 5L);
    EXPECT_STREQ(buffer, "5 elements");
    // Formatting is bounded by the buffer.
    char small[8];
    // The full text "123456789 elements" has 18 characters. Eight bytes hold seven and the
    // terminator, and the result is the 7 stored, not the 18 that snprintf would return.
    EXPECT_EQ(sprintf_tr(small, sizeof small, "%ld items", 123456789L), 7);
    EXPECT_STREQ(small, "1234567");

    EXPECT_EQ(translation_formatsmatch("%d of %s", "%d de %s"), 1);
    EXPECT_EQ(translation_formatsmatch("%d of %s", "%s de %d"), 0);
    // "%%" takes no argument, so it may change places. A lone percent sign at the end and a
    // different precision each count as a mismatch.
    EXPECT_EQ(translation_formatsmatch("100%% %s", "%s 100%%"), 1);
    EXPECT_EQ(translation_formatsmatch("%s", "%s%"), 0);
    EXPECT_EQ(translation_formatsmatch("%.2f", "%.3f"), 0);
}

TEST_F(Translation, ChoosingALanguageStoresItOrSaysThereIsNone)
{
    kivtest::ConsoleCapture console;
    EXPECT_NE(translation_set(gensym("\"Klingon (tl)\"")), 0);
    EXPECT_TRUE(console.contains("\"Klingon (tl)\": no such translation"));
    ASSERT_EQ(translation_set(gensym("en")), 0);
    // The short code "en" is stored under the full name. Comparing pointers is enough, since
    // gensym returns the same symbol for equal names.
    EXPECT_EQ(translation_current(), gensym("English (en)"));
    std::ifstream in(std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" /
                     "translation.kivpref");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"current_translation\" : \"English (en)\""), std::string::npos)
        << text.str();
    // An exact match, so English must be the sole language found; a translation installed
    // beforehand, like the French one further down, would change the list.
    EXPECT_STREQ(translation_languagelist(), "\"English (en)\"");
    EXPECT_EQ(preferences_getsym("translation"), gensym("English (en)"));
}

TEST_F(Translation, ServerNamesMustBePlainBaseNames)
{
    for (const char *good : {"fr", "Deutsch (de)", "strings_1.2-b.csv"})
        EXPECT_EQ(translation_isplainname(good), 1) << good;
    for (const char *bad :
         {"", ".", "..", "../x.csv", "a/b", "x\\y", "name;rm", "\xc3\xa9t\xc3\xa9"})
        EXPECT_EQ(translation_isplainname(bad), 0) << bad;
}

TEST_F(Translation, UpdateCheckDownloadsNewerTablesUnderPlainNamesOnly)
{
    namespace fs = std::filesystem;
    fs::path server = fs::path(getenv("TMPDIR")) / "mirror";
    fs::create_directories(server / "translations");
    // Only "fr" is a usable entry: two names contain a slash and "it" has text for its version.
    // The check still returns 0, so bad entries are passed over without failing the rest. The
    // temporary stream closes at the end of the statement, which puts the text on disk before the
    // check reads it.
    std::ofstream(server / "translations" / "index.json")
        << R"({"fr": 2, "../../escape": 1, "de/x": 1, "it": "not a number"})";
    std::ofstream(server / "translations" / "fr") << "Open,Ouvrir\n";
    kivtest::ConsoleCapture console;
    ASSERT_EQ(translation_checkupdates(("file://" + server.string()).c_str()), 0);
    fs::path user = fs::path(getenv("XDG_DATA_HOME")) / "Orvane" / "Kiv 7" / "translations";
    std::ifstream in(user / "fr" / "fr.csv");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Open,Ouvrir\n");
    EXPECT_TRUE(fs::exists(user / "fr" / "versioninfo.json"));
    EXPECT_TRUE(console.contains("wrote fr.csv"));
    EXPECT_TRUE(
        console.contains("translation update: refusing the language name \"../../escape\""));
    // From the translations folder, "../../escape" would land beside "Kiv 7", which is the place
    // looked at here.
    EXPECT_FALSE(fs::exists(user.parent_path().parent_path() / "escape"));
    EXPECT_FALSE(fs::exists(user / "de"));

    // Drops the first run's messages, so that the next one must come from the second run.
    console.clear();
    ASSERT_EQ(translation_checkupdates(("file://" + server.string()).c_str()), 0);
    EXPECT_TRUE(console.contains("fr is up to date"));
    // Plain HTTP is never used.
    EXPECT_NE(translation_checkupdates("http://127.0.0.1:9"), 0);
}

TEST_F(Translation, AChosenTranslationIsReadAtStartAndItsFoldersComeFirst)
{
    namespace fs = std::filesystem;
    fs::path fr = fs::path(getenv("XDG_DATA_HOME")) / "Orvane" / "Kiv 7" / "translations" / "fr";
    fs::create_directories(fr / "help" / "tutorials");
    fs::create_directories(fr / "interfaces");
    std::ofstream(fr / "strings.csv") << "Open,Ouvrir\n\"%ld items\",\"%s\"\n";
    std::ofstream(fr / "interfaces" / "menus.json") << "{}";
    std::ofstream(fr / "versioninfo.json") << R"({"version": 3})";
    std::ofstream(fr / "zbig.csv") << std::string(17u << 20, 'x');  // larger than any table
    fs::path prefs = fs::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7";
    fs::create_directories(prefs);
    // The delimiter j is needed because the text itself contains a parenthesis followed by a
    // quote, which would end a plain raw string after "(fr".
    std::ofstream(prefs / "translation.kivpref") << R"j({"current_translation": "French (fr)"})j";

    kivtest::ConsoleCapture console;
    // The tables and the preference file must be on disk by now, as this call reads the choice and
    // loads its strings.
    translation_init();
    translation_initpaths();
    EXPECT_EQ(translation_current(), gensym("French (fr)"));
    EXPECT_EQ(tr("Open"), "Ouvrir");
    EXPECT_EQ(tr("%ld items"), "%ld items");  // other conversions: English kept
    EXPECT_TRUE(console.contains(
        "strings.csv: 1 translations use other conversions than their English text; the English "
        "text is kept"));
    EXPECT_TRUE(console.contains("zbig.csv: string table too big, skipped"));
    short id = 0, expected = 0;
    ASSERT_EQ(nameinpath("tutorials", &id), 0);
    path_fromnativefolder((fr / "help" / "tutorials").c_str(), &expected);
    EXPECT_EQ(id, expected);
    ASSERT_EQ(translation_getinterfacepath("menus.json", &id), 0);
    path_fromnativefolder((fr / "interfaces").c_str(), &expected);
    EXPECT_EQ(id, expected);
    EXPECT_NE(std::string(translation_languagelist()).find("\"French (fr)\""), std::string::npos);
}
