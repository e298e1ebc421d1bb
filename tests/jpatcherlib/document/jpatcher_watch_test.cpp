// Reloading on change, on the real file watcher: two patchers that show one
// file share one watcher; a change on disk reloads both, the patcher that
// saves the file reloads only the other one, and freeing one patcher leaves
// the watcher running for the other. A top-level patcher has nothing that
// could reload it.

#include "kiv/class.h"
#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jpatcher_services.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<object *> g_reloaded;

struct Reloader {
    object ob;
};

void reloader_pupdate(Reloader *, object *, object *patcher) { g_reloaded.push_back(patcher); }

// A reloader that replaces the patcher it reloads, as a box does with the
// patcher it loaded from the changed file: the old one is freed.
void replacer_pupdate(Reloader *, object *, object *patcher) { object_free(patcher); }

object *make_replacer()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("watchtest_replacer", nullptr, nullptr, (long)sizeof(Reloader), nullptr, 0);
        class_addmethod(k, kivtest::as_method(replacer_pupdate), "pupdate", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

object *make_reloader()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("watchtest_reloader", nullptr, nullptr, (long)sizeof(Reloader), nullptr, 0);
        class_addmethod(k, kivtest::as_method(reloader_pupdate), "pupdate", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

void serve_for(std::chrono::milliseconds span)
{
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A patcher that shows the file, with an object that reloads it.
object *patcher_of(const char *file, short path, object *reloader)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("filename"), gensym(file));
    dictionary_appendlong(d, gensym("vol"), path);
    object *p = jpatcher_new_fromdictionary(d);
    object_free(d);
    if (reloader)
        object_method(p, gensym("setassoc"), reloader);
    jpatcher_filewatch_update(p);
    return p;
}

void change(const std::filesystem::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(PatcherWatch, ASharedFileReloadsEveryPatcherButTheOneThatSavedIt)
{
    kivtest::TempTree tree;
    std::filesystem::path file = tree.file("shared.kivpat", "{}");
    short folder = tree.id();
    ASSERT_LT(folder, 0);
    object *reloader = make_reloader();
    object *a = patcher_of("shared.kivpat", folder, reloader);
    object *b = patcher_of("shared.kivpat", folder, reloader);
    g_reloaded.clear();

    change(file, "{\"a\": 1}");
    serve_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(g_reloaded.size(), 2u);
    EXPECT_EQ(g_reloaded[0], a);
    EXPECT_EQ(g_reloaded[1], b);

    // a saves: b hears it at once, a never, and the watcher does not report
    // the save again.
    g_reloaded.clear();
    jpatcher_filewatch_savebegin(a);
    change(file, "{\"saved\": \"by a\"}");
    jpatcher_filewatch_saveend(a);
    EXPECT_EQ(g_reloaded, std::vector<object *>{b});
    serve_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(g_reloaded, std::vector<object *>{b});

    // Without a, the watcher keeps serving b.
    object_free(a);
    g_reloaded.clear();
    change(file, "{\"changed\": \"again, longer\"}");
    serve_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(g_reloaded, std::vector<object *>{b});
    object_free(b);
    object_free(reloader);
}

TEST(PatcherWatch, ATopLevelPatcherHasNothingToReloadIt)
{
    kivtest::TempTree tree;
    std::filesystem::path file = tree.file("alone.kivpat", "{}");
    object *p = patcher_of("alone.kivpat", tree.id(), nullptr);
    g_reloaded.clear();
    change(file, "{\"x\": 2}");
    serve_for(std::chrono::milliseconds(2000));
    EXPECT_TRUE(g_reloaded.empty());
    object_free(p);
}

// The watch follows the patcher's file identity: a patcher named after a
// file shares that file's watcher (a save by the other patcher reaches it at
// once), renamed it leaves it, and one read from the old text format watches
// the file it was loaded from while its "filename" stays empty.
TEST(PatcherWatch, TheWatchFollowsTheFileIdentity)
{
    kivtest::TempTree tree;
    tree.file("song.kivpat", "{}");
    tree.file("other.kivpat", "{}");
    const short folder = tree.id();
    object *reloader = make_reloader();
    object *saver = patcher_of("song.kivpat", folder, nullptr);
    auto saved = [&] {
        g_reloaded.clear();
        jpatcher_filewatch_savebegin(saver);
        jpatcher_filewatch_saveend(saver);
        return g_reloaded;
    };

    object *p = jpatcher_new_fromdictionary(nullptr);
    object_method(p, gensym("setassoc"), reloader);
    jpatcher_filename(p, "song.kivpat", folder);
    EXPECT_EQ(saved(), std::vector<object *>{p});
    jpatcher_filename(p, "other.kivpat", folder);
    EXPECT_EQ(jpatcher_get_name(p), gensym("other"));
    EXPECT_TRUE(saved().empty()) << "the old file's watcher was left";

    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(rect + i, i < 2 ? 0 : 100);
    object *old = (object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect);
    ASSERT_NE(old, nullptr);
    object_method(old, gensym("setassoc"), reloader);
    jpatcher_filename(old, "song.kivpat", folder);
    EXPECT_EQ(jpatcher_get_name(old), gensym("song"));
    symbol *file = jpatcher_get_filename(old);
    EXPECT_TRUE(!file || !*file->name) << file->name;
    EXPECT_EQ(saved(), std::vector<object *>{old});

    object_free(old);
    object_free(p);
    object_free(saver);
    object_free(reloader);
}

// The reload may free the changed patcher: nothing reads it afterwards (its
// top-level patcher was found before the reload).
TEST(PatcherWatch, AReloadThatFreesThePatcherLeavesItAlone)
{
    kivtest::TempTree tree;
    tree.file("gone.kivpat", "{}");
    object *replacer = make_replacer();
    object *p = patcher_of("gone.kivpat", tree.id(), replacer);
    jpatcher_filechanged(p);
    object_free(replacer);
}
