// The file-format registry: the built-in table, extensions and their types,
// ambiguous extensions told apart by sniffing, help formats that keep their
// extension, type lists, and file kinds.

#include "kiv/atom.h"
#include "kiv/filetypes.h"
#include "kiv/jgraphics.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads t[0] to t[3] with no length check, so shorter codes are written out with their spaces, as
// in "PN  ".
t_fourcc fourcc(const char *t) { return FOUR_CHAR_CODE(t[0], t[1], t[2], t[3]); }

// The buffer holds the four characters of a type and the terminator that the conversion to
// std::string relies on.
std::string text_of(t_fourcc type)
{
    char out[5];
    fileformat_typetostring(type, out);
    return out;
}

}  // namespace

TEST(TypeList, GroupsComeInTableOrder)
{
    t_fourcc types[TYPELIST_SIZE];
    // Starting at -1 shows that an empty group mask still writes the count, as 0.
    short count = -1;
    EXPECT_EQ(typelist_make(types, 0, &count), 0);
    EXPECT_EQ(count, 0);
    // 127 sets the seven low bits of the group mask, which together select all 14 types listed
    // below.
    typelist_make(types, 127, &count);
    const char *all[] = {"iLaX", "kv64", "JSON", "kivb", "TEXT", "MrlX", "mPrj",
                         "mZip", "kv@c", "akvd", "kv@s", "mDSP", "mRVL", "mSnp"};
    // An ASSERT, since the loop after it would otherwise read elements of types that were never
    // filled in.
    ASSERT_EQ(count, 14);
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(text_of(types[i]), all[i]);
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_EXTERNALS, &count);
    ASSERT_EQ(count, 8);
    EXPECT_EQ(text_of(types[0]), "iLaX");
    EXPECT_EQ(text_of(types[2]), "JSON");
    // A list of length 0 accepts any type, even one that is in no group.
    EXPECT_TRUE(typelist_included(fourcc("anyx"), types, 0));
    EXPECT_TRUE(typelist_included(fourcc("TEXT"), types, count));
    // With the length cut to 2 only types[0] and types[1] are searched, so TEXT, which sits
    // further on in the same array, is not found.
    EXPECT_FALSE(typelist_included(fourcc("TEXT"), types, 2));
}

TEST(FileFormat, BuiltInTableInOrder)
{
    const char *table[][2] = {{".txt", "TEXT"},    {".kvo", "iLaX"},     {".app", "APPL"},
                              {".pat", "kivb"},    {".kvb", "kivb"},     {".pat", "TEXT"},
                              {".kvf", "kv@c"},    {".help", "kivb"},    {".help", "TEXT"},
                              {".kivpat", "JSON"}, {".kivhelp", "JSON"}, {".strings", "TEXT"},
                              {".akvd", "akvd"},   {".kivsnap", "kv@s"}};
    // A lower bound rather than an equality, because other tests here add entries to the same
    // registry. Additions must go after the built-in ones, or the indexes below would shift.
    ASSERT_GE(fileformat_getcount(), 14);
    for (int i = 0; i < 14; i++) {
        t_fileformat_entry *e = fileformat_getentry(i);
        EXPECT_STREQ(e->extension->name, table[i][0]);
        EXPECT_EQ(text_of(e->type), table[i][1]);
    }
    // Entry 3 is the first .pat. That extension stands in the table twice, as kivb and as TEXT,
    // which makes it ambiguous; .txt at entry 0 has a single type.
    EXPECT_EQ(fileformat_getentry(3)->ambiguous, 1);
    EXPECT_EQ(fileformat_getentry(0)->ambiguous, 0);
    EXPECT_STREQ(fileformat_suffixtodesc(".kivpat")->name, "Kiv 5 patcher");
    kivtest::ConsoleCapture console;
    fileformat_printlist();
    EXPECT_TRUE(console.contains(".kivpat -> JSON, flags 0, ambiguous 0"));
    EXPECT_TRUE(console.contains(".pat -> TEXT, flags 0, ambiguous 1"));
}

TEST(FileFormat, ExtensionsAndTypes)
{
    char out[256], base[KIV_PATH_MAX];
    fileformat_suffix("a.b.kivpat", out);
    EXPECT_STREQ(out, ".kivpat");
    fileformat_suffix("plain", out);
    EXPECT_STREQ(out, "");
    // This variant answers only when the name has two extensions: "x.kivref.xml" gives both
    // together, while "x.xml" gives an empty string and not ".xml".
    fileformat_suffix2("x.kivref.xml", out);
    EXPECT_STREQ(out, ".kivref.xml");
    fileformat_suffix2("x.xml", out);
    EXPECT_STREQ(out, "");
    // A dot at the very start does not begin an extension, so the whole name goes to base.
    fileformat_divide(".hidden", out, base);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(base, ".hidden");
    // Case is ignored, and of the two .pat entries the earlier one in the table, kivb, wins.
    EXPECT_EQ(fileformat_suffixtotype("a.PAT"), fourcc("kivb"));
    t_fourcc type = 1;
    EXPECT_EQ(fileformat_type("a.KIVPAT", &type), 1);
    EXPECT_EQ(type, fourcc("JSON"));
    // The result tells whether the name has an extension, not whether it is known: an unregistered
    // one returns 1 with type 0, and a name without one returns 0.
    EXPECT_EQ(fileformat_type("a.unknown", &type), 1);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fileformat_type("noext", &type), 0);
    // A name without an extension rules nothing out, so it could map to any type asked about.
    EXPECT_TRUE(fileformat_suffixcouldmap("noext", fourcc("JSON")));
    EXPECT_TRUE(fileformat_suffixcouldmap("a.kivpat", fourcc("JSON")));
    EXPECT_FALSE(fileformat_suffixcouldmap("a.kivpat", fourcc("TEXT")));
    t_fourcc docs[] = {fourcc("JSON"), fourcc("TEXT")};
    EXPECT_EQ(fileformat_match("a.kivpat", docs, 2, base, &type), 1);
    EXPECT_STREQ(base, "a");
    // .kvo maps to iLaX, which is not in docs, so there is no match.
    EXPECT_EQ(fileformat_match("a.kvo", docs, 2, base, &type), 0);

    symbol **extensions = nullptr;
    long count = 0;
    // Gives the extensions of kivb in table order: .pat, .kvb, .help. The caller frees the array,
    // but not the symbols it points to.
    fileformat_typetosuffix(fourcc("kivb"), &extensions, &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(extensions[0]->name, ".pat");
    EXPECT_STREQ(extensions[2]->name, ".help");
    sysmem_freeptr(extensions);
    symbol *first = nullptr;
    // An unknown type sets the empty symbol rather than leaving the null pointer, so the name can
    // be read without a check.
    fileformat_typetofirstsuffix(fourcc("zzzz"), &first);
    EXPECT_STREQ(first->name, "");
}

TEST(FileFormat, HelpFormatsKeepTheirExtensionUnlessForced)
{
    t_fourcc json = fourcc("JSON");
    char name[KIV_PATH_MAX] = "a.kivhelp";
    // JSON is in the list of types to strip, yet .kivhelp stays; the last argument of the call
    // below overrides that.
    fileformat_stripsuffix(name, &json, 1);
    EXPECT_STREQ(name, "a.kivhelp");
    fileformat_stripsuffixnosub(name, &json, 1, 1);
    EXPECT_STREQ(name, "a");
    strcpy(name, "b.kivpat");
    fileformat_stripsuffix(name, &json, 1);
    EXPECT_STREQ(name, "b");
    EXPECT_FALSE(fileformat_subok(".kivhelp"));
    EXPECT_TRUE(fileformat_subok(".kivpat"));
}

TEST(FileFormat, DoubleExtensionsOfXml)
{
    char out[256];
    // The order of the two additions matters. While only .xml is registered the double extension
    // falls back to it; once .kivref.xml is registered as well, the longer one is preferred.
    fileformat_add(gensym(".xml"), gensym("TEXT"), 0, nullptr, gensym(""));
    fileformat_typesuffix("page.kivref.xml", out, nullptr, 0);
    EXPECT_STREQ(out, ".xml");
    fileformat_add(gensym(".kivref.xml"), gensym("TEXT"), 0, nullptr, gensym(""));
    fileformat_typesuffix("page.kivref.xml", out, nullptr, 0);
    EXPECT_STREQ(out, ".kivref.xml");
}

TEST(FileFormat, AddingAnEntryAgainChangesOnlyItsDescription)
{
    long before = fileformat_getcount();
    // .TXT finds the existing .txt entry, since case is ignored. The new description is taken, but
    // the flags value 5 is dropped, as the check for 0 below shows.
    fileformat_add(gensym(".TXT"), gensym("TEXT"), 5, gensym("Plain text"), gensym(""));
    EXPECT_EQ(fileformat_getcount(), before);
    EXPECT_STREQ(fileformat_suffixtodesc(".txt")->name, "Plain text");
    EXPECT_EQ(fileformat_suffixflags("a.txt"), 0);
    atom args[3];
    atom_setsym(args, gensym(".kivdata"));
    atom_setsym(args + 1, gensym("DaTa"));
    atom_setlong(args + 2, 0);
    // The message form takes extension, type and flags as atoms. The type keeps its mixed case,
    // DaTa.
    fileformat_message(3, args);
    EXPECT_EQ(fileformat_getcount(), before + 1);
    EXPECT_EQ(fileformat_suffixtotype(".kivdata"), fourcc("DaTa"));
}

TEST(FileFormat, TypesAndSymbols)
{
    t_fourcc type;
    // Types are always four characters: "PN" is padded with spaces and "JSONX" is cut to "JSON".
    // The way back drops the padding, so "PNG " becomes "PNG".
    fileformat_symtofiletype(gensym("PN"), &type);
    EXPECT_EQ(type, fourcc("PN  "));
    fileformat_symtofiletype(gensym(""), &type);
    EXPECT_EQ(type, fourcc("    "));
    fileformat_symtofiletype(gensym("JSONX"), &type);
    EXPECT_EQ(type, fourcc("JSON"));
    symbol *s = nullptr;
    fileformat_filetypetosym(fourcc("PNG "), &s);
    EXPECT_STREQ(s->name, "PNG");
}

TEST(FileFormat, SniffersTellAmbiguousFilesApart)
{
    kivtest::TempTree tree;
    tree.file("text.PAT", "max v2;\n");
    // The explicit length is needed because the data contains zero bytes; without it the string
    // would end after the first byte.
    tree.file("binary.pat", std::string("\x02\x00\x00\x00\x70xyz", 8));
    tree.file("sound", std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16));
    tree.file("noise.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    short dir = tree.id();
    t_fourcc type = 0;
    // The extension alone would give kivb, the first .pat entry, so TEXT can only come from
    // reading the contents.
    EXPECT_EQ(fileformat_filetype("text.PAT", dir, &type, nullptr, 0, 1), 1);
    EXPECT_EQ(text_of(type), "TEXT");
    EXPECT_EQ(fileformat_filetype("binary.pat", dir, &type, nullptr, 0, 1), 1);
    EXPECT_EQ(text_of(type), "kivb");
    EXPECT_EQ(fileformat_filetype("sound", dir, &type, nullptr, 0, 1), 1);
    EXPECT_EQ(text_of(type), "WAVE");
    // The last argument turns sniffing on or off. With 0, a name without an extension has nothing
    // left to give it a type.
    EXPECT_EQ(fileformat_filetype("sound", dir, &type, nullptr, 0, 0), 0);
    type = 7;
    EXPECT_EQ(fileformat_filetype("noise.bin", dir, &type, nullptr, 0, 1), 0);
    tree.dir("folder");
    // A folder has a type of its own, fold, and counts as found.
    EXPECT_EQ(fileformat_filetype("folder", dir, &type, nullptr, 0, 1), 1);
    EXPECT_EQ(text_of(type), "fold");

    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00};
    EXPECT_EQ(fileformat_sniffdata(gif, sizeof gif, &type, nullptr, 0), 1);
    EXPECT_EQ(text_of(type), "GIFf");
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    EXPECT_EQ(fileformat_sniffdata(jpeg, sizeof jpeg, &type, nullptr, 0), 1);
    EXPECT_EQ(text_of(type), "JPEG");
}

TEST(FileFormat, DefinedSniffers)
{
    atom args[4];
    atom_setsym(args, gensym("ZZap"));
    fileformat_definesniffer(1, args);  // a pattern of nothing matches every file
    t_fourcc zzap = fourcc("ZZap");
    t_fourcc type = 0;
    const unsigned char any[] = {9, 9, 9};
    // The type list limits the search to the sniffer for ZZap.
    EXPECT_EQ(fileformat_sniffdata(any, 3, &type, &zzap, 1), 1);
    atom_setsym(args, gensym("QQap"));
    // In a pattern a number stands for that byte, "*" for any byte, and a symbol such as Zed is
    // compared by its Z, so the bytes 0x51, 1, 'Z' match.
    atom_setlong(args + 1, 0x51);
    atom_setsym(args + 2, gensym("*"));
    atom_setsym(args + 3, gensym("Zed"));
    fileformat_definesniffer(4, args);
    t_fourcc qqap = fourcc("QQap");
    const unsigned char yes[] = {0x51, 1, 'Z'}, no[] = {0x51, 1, 'Y'};
    EXPECT_EQ(fileformat_sniffdata(yes, 3, &type, &qqap, 1), 1);
    // The ZZap pattern would accept these bytes too, so the 0 also shows that sniffers outside the
    // given list are not consulted.
    EXPECT_EQ(fileformat_sniffdata(no, 3, &type, &qqap, 1), 0);
}

TEST(FileKind, PairsKindsAndChildren)
{
    kivtest::TempTree tree;
    tree.file("help/a.kivhelp", "{}");
    tree.file("x/b.kivpat", "{}");
    symbol *kind = nullptr;
    EXPECT_EQ(filekind_getname("b.kivpat", tree.id("x"), &kind), 0);
    EXPECT_STREQ(kind->name, "patcher");
    atom args[3];
    atom_setsym(args, gensym("helppatcher"));
    atom_setsym(args + 1, gensym("@parent"));
    atom_setsym(args + 2, gensym("patcher"));
    filekind_define(3, args);
    // args[0] still holds helppatcher, so this second call adds a folder to the kind whose parent
    // was just set.
    atom_setsym(args + 1, gensym("@folder"));
    atom_setsym(args + 2, gensym("help"));
    filekind_define(3, args);
    EXPECT_STREQ(filekind_getparent(gensym("helppatcher"))->name, "patcher");
    tree.file("help/c.kivpat", "{}");
    // By extension c.kivpat is a patcher, but it lies in the folder named help, so the child kind
    // helppatcher is chosen over its parent.
    EXPECT_EQ(filekind_getname("c.kivpat", tree.id("help"), &kind), 0);
    EXPECT_STREQ(kind->name, "helppatcher");
    // When no kind fits, the result is -1, yet kind is still set, to the general "file".
    EXPECT_EQ(filekind_getname("a.zzz", tree.id("x"), &kind), -1);
    EXPECT_STREQ(kind->name, "file");
    EXPECT_EQ(filekind_getname_fromfilename("a.kvo", 0, &kind), 0);
    EXPECT_STREQ(kind->name, "object");
    // Without an extension to go by, the kind comes from the type passed in.
    EXPECT_EQ(filekind_getname_fromfilename("noext", fourcc("JSON"), &kind), 0);
    EXPECT_STREQ(kind->name, "patcher");
    EXPECT_STREQ(filekind_geticonfile(gensym("object"))->name, "object_icon.png");
    EXPECT_STREQ(filekind_geticonfile(gensym("patcher"))->name, "patcher_icon.png");
    long count = 0;
    t_fourcc *types = nullptr;
    char allocated = 0;
    ASSERT_EQ(filekind_getfiletypes(gensym("patcher"), &count, &types, &allocated), 0);
    EXPECT_EQ(count, 4);
    // The array of types belongs to the caller after a successful call.
    sysmem_freeptr(types);
    EXPECT_EQ(filekind_getfiletypes(gensym("nokind"), &count, &types, &allocated), -1);
}

namespace {

// A kind's icon is read once and kept; any other name reads its image anew,
// for the caller to destroy.
TEST(FileKind, IconsComeFromTheInterfacesFolder)
{
    void *patcher = filekind_nametoicon(gensym("patcher"));
    ASSERT_NE(patcher, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width((t_jsurface *)patcher), 16);
    EXPECT_EQ(filekind_nametoicon(gensym("patcher")), patcher);

    for (symbol *name : {gensym("bogus"), gensym("")}) {
        SCOPED_TRACE(name->name);
        // Both images are alive when they are compared; if the first were destroyed before the
        // second was read, its address could be reused and the comparison would prove nothing.
        void *a = filekind_nametoicon(name), *b = filekind_nametoicon(name);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        jgraphics_surface_destroy((t_jsurface *)a);
        jgraphics_surface_destroy((t_jsurface *)b);
    }
    EXPECT_EQ(filekind_nametoicon(gensym("no such kind")), nullptr);
    // A kind without an icon file of its own has none.
    filekind_add(gensym("iconless"), gensym(".iconless"), FOUR_CHAR_CODE('I', 'C', 'L', 'S'),
                 nullptr);
    EXPECT_EQ(filekind_nametoicon(gensym("iconless")), nullptr);
}

}  // namespace
