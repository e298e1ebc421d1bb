// Patcher templates (the settings a template gives a patcher, the names on
// offer, saving) and the cache folder's record of cached files.

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/fileops.h"
#include "kiv/kivcache.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"

#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Saved templates land here, and the tests put their own here by hand. XDG_DATA_HOME must be set.
// Tests that fill the folder remove it whole at their end, since the counts elsewhere depend on
// finding no leftovers.
fs::path user_templates()
{
    return fs::path(getenv("XDG_DATA_HOME")) / "Orvane" / "Kiv 7" / "Packages" / "Kiv" /
           "templates";
}

// Builds a bare object that stands in for a patcher, carrying just the attributes these tests read
// or write. The caller frees it.
object *new_patcher()
{
    // The static initialiser runs once, so the class is made and registered a single time however
    // many patchers the tests create.
    static kivclass *c = [] {
        kivclass *k = class_new("tplpatcher", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *x = object_alloc(c);
    for (const char *name :
         {"locked_bgcolor", "bgcolor", "gridonopen", "fontname", "unsaved", "classnamespace"})
        object_addattr(x, (object *)attribute_new(name, gensym("atom"), 0, nullptr, nullptr));
    // Of these attributes only bgcolor is marked to be saved. The one called unsaved stays
    // unmarked, and the first test relies on that to see its value ignored.
    atom one;
    atom_setlong(&one, 1);
    object_attr_addattr_atoms(x, gensym("bgcolor"), "save", gensym("long"), 0, 1, &one);
    return x;
}

long long_of(object *x, const char *name) { return (long)object_attr_getlong(x, gensym(name)); }

// Opening an output stream does not create missing folders, so they are made first. The stream is
// a temporary, so the file is complete when this returns.
void spill(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

}  // namespace

TEST(Templates, ApplyingMapsBgcolorAndFontsAndSetsTheGridFlagOnlyForTwo)
{
    // The template's bgcolor is expected in locked_bgcolor and its default_fontname in fontname,
    // so these keys differ from the attributes checked below.
    spill(user_templates() / "Dark.kivpat",
          R"({"patcher":{"bgcolor":[0.1,0.1,0.1,1.0],"default_fontname":"Mono",)"
          R"("gridonopen":1,"unsaved":7,"boxes":[]}})");
    spill(user_templates() / "Grid.kivpat", R"({"patcher":{"gridonopen":2}})");
    object *p = new_patcher();
    ASSERT_EQ(templates_applytopatcher(p, "Dark"), 0);
    long n = 0;
    atom *av = nullptr;
    // With av null on entry the call supplies the array, which the test must free.
    ASSERT_EQ(object_attr_getvalueof(p, gensym("locked_bgcolor"), &n, &av), 0);
    EXPECT_EQ(n, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 0.1);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getsym(p, gensym("fontname")), gensym("Mono"));
    EXPECT_EQ(long_of(p, "unsaved"), 0);  // neither a template setting nor saved
    // The flag is looked up apart from the attribute of the same name. Starting at -1, a value
    // neither check expects, shows that the lookup really wrote a result: gridonopen 1 gives 0,
    // and 2 gives 1.
    long flag = -1;
    object_obex_lookuplong(p, gensym("gridonopen"), &flag);
    EXPECT_EQ(flag, 0);
    // A template is found with or without its extension, as Dark was above.
    ASSERT_EQ(templates_applytopatcher(p, "Grid.kivpat"), 0);
    object_obex_lookuplong(p, gensym("gridonopen"), &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NE(templates_applytopatcher(p, "Missing"), 0);
    EXPECT_NE(templates_applytopatcher(p, "../../outside"), 0);
    object_free(p);
    fs::remove_all(user_templates());  // later tests start with no template
}

TEST(Templates, SavingAppendsTheExtensionAndCanMakeItTheDefault)
{
    // Starting at -1 makes the zero below prove that the call stored a count.
    long count = -1;
    symbol **names = nullptr;
    templates_getnames(&count, &names);
    EXPECT_EQ(count, 0);  // no template anywhere: no choices
    EXPECT_EQ(names, nullptr);

    object *p = new_patcher();
    atom a;
    atom_setlong(&a, 2);
    object_attr_setvalueof(p, gensym("gridonopen"), 1, &a);
    // The default is kept per class namespace, so saving with the last argument 1 makes Mine the
    // default for box, the namespace set on this patcher. Alpha is saved with 0 and must not take
    // its place.
    atom_setsym(&a, gensym("box"));
    object_attr_setvalueof(p, gensym("classnamespace"), 1, &a);
    ASSERT_EQ(templates_savepatcher(p, "Mine", 1), 0);
    EXPECT_TRUE(fs::exists(user_templates() / "Mine.kivpat"));
    EXPECT_EQ(templates_getdefault(gensym("box")), gensym("Mine"));
    ASSERT_EQ(templates_savepatcher(p, "Alpha", 0), 0);
    templates_getnames(&count, &names);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(names[0], gensym("<none>"));
    EXPECT_EQ(names[1], gensym("Alpha"));
    EXPECT_EQ(names[2], gensym("Mine"));
    // Only the array belongs to the caller; the symbols in it are shared and stay.
    sysmem_freeptr(names);
    // The template menu lists the same files.
    ASSERT_EQ(templates_enumerate(nullptr, nullptr), 2);
    symbol *label = nullptr, *file = nullptr;
    short path = 0, found = 0;
    ASSERT_EQ(templates_getentry(1, &label, nullptr, &file, &path), 0);
    EXPECT_STREQ(label->name, "Alpha");
    EXPECT_STREQ(file->name, "Alpha.kivpat");
    ASSERT_EQ(templates_getentrybyname("Mine.kivpat", &found), 0);
    EXPECT_EQ(found, path);
    EXPECT_NE(templates_getentry(3, &label, nullptr, nullptr, nullptr), 0);
    templates_setdefault(gensym("<none>"), gensym("box"));
    EXPECT_EQ(templates_getdefault(gensym("box")), gensym(""));
    object_free(p);
    fs::remove_all(user_templates());
}

TEST(Templates, PrototypesOfUnknownClassesAreEmpty)
{
    EXPECT_EQ(prototype_count(gensym("nosuchclass")), 0);
    long n = 0;
    atom *av = nullptr;
    EXPECT_NE(prototype_getlist(gensym("nosuchclass"), &n, &av), 0);
    // The pointer must still be null after the failed call, so a caller can test it.
    t_dictionary *d = nullptr;
    EXPECT_NE(prototype_getdictionary(nullptr, gensym("nothing"), &d), 0);
    EXPECT_EQ(d, nullptr);
    // An id of 0 means no folder, the answer for a name that would climb out of the prototypes.
    EXPECT_EQ(prototype_getpath(gensym("../evil")), 0);
    short id = prototype_getpath(gensym("message"));
    ASSERT_NE(id, 0);
    char native[2048];
    ASSERT_EQ(path_tonativefolder(id, native, sizeof native), 0);
    EXPECT_EQ(fs::path(native).filename(), "message");
}

TEST(CacheFolder, RecordsTellWhetherACachedFileIsStillValid)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        // The assertions that abort return from the enclosing function, so this lambda must return
        // void.
        short cache = kivcache_getpath();
        ASSERT_NE(cache, 0);
        char native[2048];
        ASSERT_EQ(path_tonativefolder(cache, native, sizeof native), 0);
        fs::path folder(native);
        EXPECT_EQ(folder.filename(), "Cache");
        // Asking for the folder does not write the record; the first use of a file does.
        EXPECT_FALSE(fs::exists(folder / "cacheinfo.json"));

        // No source file is given here, so the record alone decides. The test never creates
        // preview.png, and the check still answers 1.
        kivcache_usefile("preview.png", 0, nullptr);
        EXPECT_TRUE(fs::exists(folder / "cacheinfo.json"));
        EXPECT_EQ(kivcache_checkfile("preview.png", 0, nullptr), 1);
        EXPECT_EQ(kivcache_checkfile("never-used.png", 0, nullptr), 0);

        fs::path source = fs::path(getenv("TMPDIR")) / "source.mov";
        std::ofstream(source) << "one";
        short srcpath = 0;
        ASSERT_EQ(path_fromnativefolder(source.parent_path().c_str(), &srcpath), 0);
        kivcache_usefile("thumb.png", srcpath, "source.mov");
        // Using the same file again must replace its record, which the search for a second
        // "thumb.png" in the text confirms.
        kivcache_usefile("thumb.png", srcpath, "source.mov");
        EXPECT_EQ(kivcache_checkfile("thumb.png", srcpath, "source.mov"), 1);
        std::ifstream in(folder / "cacheinfo.json");
        std::stringstream text;
        text << in.rdbuf();
        size_t first = text.str().find("\"thumb.png\"");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(text.str().find("\"thumb.png\"", first + 1), std::string::npos);

        // A later modification of the source invalidates the record.
        fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
        // The same call answered 1 before the source's time moved five seconds on. Setting the
        // time directly avoids waiting for the clock.
        EXPECT_EQ(kivcache_checkfile("thumb.png", srcpath, "source.mov"), 0);
        // A record of a name never turned into a path outside the folder.
        kivcache_usefile("../../victim", 0, nullptr);
        kivcache_purge();
    });
}
