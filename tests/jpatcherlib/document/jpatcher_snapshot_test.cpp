// Patcher snapshots: the objects that describe their state (subpatchers
// included) give childsnapshot_1, _2, ... in box order; a snapshot written
// to a file and one embedded in the document both give every object its own
// state back by box path; restore tells the patcher and its boxes; a
// subpatcher refuses both.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher_services.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/snapshot.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include <string>

using namespace kivtest;

namespace {

// The t_jbox must stay first: one pointer serves as State, box and object, and the casts in
// state() and state_new rely on that. A snapshot carries only value; restored counts the
// aftersnapshotrestore messages, so a test can tell state given back from a box being told about
// it.
struct State {
    t_jbox box;
    int64_t value;
    long restored;
};

// Makes a new dictionary for each call and neither keeps nor frees it, so it passes to the caller
// through out.
void state_getsnapshot(State *x, t_dictionary **out)
{
    *out = dictionary_new();
    dictionary_appendlong(*out, gensym("value"), x->value);
}

void state_applysnapshot(State *x, t_dictionary *d)
{
    dictionary_getlong(d, gensym("value"), &x->value);
}
void state_after(State *x) { x->restored++; }
void state_free(State *x) { jbox_free(&x->box); }

void *state_new(symbol *, long argc, atom *argv);

// The class is built on the first call and kept in a static, so it is registered only once however
// often state_new and SetUp ask for it.
kivclass *state_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("snaptest.state", as_method(state_new), as_method(state_free),
                                sizeof(State), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(state_getsnapshot), "getsnapshot", ATOM_CANT, 0);
        class_addmethod(k, as_method(state_applysnapshot), "applysnapshot", ATOM_CANT, 0);
        class_addmethod(k, as_method(state_after), "aftersnapshotrestore", 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// b_object has to point back at the object before jbox_ready announces the box. value and restored
// are not set here, so the counts the tests expect start from the memory object_alloc hands out.
void *state_new(symbol *, long argc, atom *argv)
{
    State *x = (State *)object_alloc(state_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}

// The box inside obj-2 has the same id as the first outer box, so only the path "obj-2::obj-1"
// tells the two apart. A restore that matched by bare id would mix up their values.
const char *kDocument = R"({"patcher": {"boxes": [
  {"box": {"kivclass": "snaptest.state", "id": "obj-1", "patching_rect": [10, 10, 20, 20]}},
  {"box": {"kivclass": "kivtest.holder", "id": "obj-2", "patching_rect": [50, 10, 20, 20],
    "patcher": {"boxes": [
      {"box": {"kivclass": "snaptest.state", "id": "obj-1", "patching_rect": [0, 0, 20, 20]}}
    ]}}},
  {"box": {"kivclass": "snaptest.state", "id": "obj-3", "patching_rect": [90, 10, 20, 20]}}
]}})";

// "::" steps from a holder box into its subpatcher. The cast holds only for paths that name a
// snaptest.state box, and set_values and values use the result without a null check.
State *state(object *patcher, const char *boxpath)
{
    return (State *)jpatcher_resolveobj_boxpath(patcher, gensym(boxpath));
}

void set_values(object *p, int64_t a, int64_t b, int64_t c)
{
    state(p, "obj-1")->value = a;
    state(p, "obj-2::obj-1")->value = b;
    state(p, "obj-3")->value = c;
}

std::vector<int64_t> values(object *p)
{
    return {state(p, "obj-1")->value, state(p, "obj-2::obj-1")->value, state(p, "obj-3")->value};
}

// Both sets of classes must be registered before a document loads, or its boxes would come up as
// placeholders that have no State behind them.
class PatcherSnapshot : public testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        state_class();
    }
};

}  // namespace

TEST_F(PatcherSnapshot, AFileSnapshotHoldsEveryObjectAndRestoresIt)
{
    TempTree tree;
    // Loaded without the loadbang sequence, so restored is still 0 and the later count of 1 can
    // come only from the restore message.
    object *p = load_document(kDocument, false);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(state(p, "obj-2::obj-1"), nullptr);
    set_values(p, 1, 2, 3);
    std::string file = "Root:" + (tree.root / "one.kivsnap").string();
    object_method_typed(p, gensym("snapshot"), 0, nullptr, nullptr);  // no dialog: a warning
    atom name;
    atom_setsym(&name, gensym(file.c_str()));
    typedmess(p, gensym("snapshot"), 1, &name);

    // Reads the file back without the patcher, so the layout on disk is checked apart from the
    // restore further down.
    t_snapshotreader *r = snapshotreader_newfrompath(gensym(file.c_str()));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->type->name, "patcher");
    t_dictionary *payload = nullptr;
    snapshotreader_getsnapshot(r, &payload);
    ASSERT_NE(payload, nullptr);
    object *children = nullptr;
    ASSERT_EQ(dictionary_getdictionary(payload, gensym("childsnapshots"), &children), 0);
    // Numbering goes depth first in box order: the box inside obj-2 comes before obj-3, and the
    // holder itself takes no number. So childsnapshot_2 must carry the path "obj-2::obj-1".
    const char *paths[] = {"obj-1", "obj-2::obj-1", "obj-3"};
    for (int i = 0; i < 3; i++) {
        object *child = nullptr;
        std::string key = "childsnapshot_" + std::to_string(i + 1);
        ASSERT_EQ(dictionary_getdictionary((t_dictionary *)children, gensym(key.c_str()), &child),
                  0);
        symbol *boxpath = nullptr;
        dictionary_getsym((t_dictionary *)child, gensym("boxpath"), &boxpath);
        EXPECT_STREQ(boxpath->name, paths[i]);
    }
    // The payload is freed apart from the reader that gave it; children and child lie inside the
    // payload and go with it.
    object_free(payload);
    object_free(r);

    // Clearing the values first means that 1, 2, 3 can only have come out of the file.
    set_values(p, 0, 0, 0);
    typedmess(p, gensym("restore"), 1, &name);
    EXPECT_EQ(values(p), (std::vector<int64_t>{1, 2, 3}));
    // The top patcher's boxes hear it; the subpatcher's box is not told.
    EXPECT_EQ(state(p, "obj-1")->restored, 1);
    EXPECT_EQ(state(p, "obj-2::obj-1")->restored, 0);
    object_free(p);
}

// A name from a message goes through no link and replaces no other file.
TEST_F(PatcherSnapshot, ANamedSnapshotGoesThroughNoLinkAndOverNoOtherFile)
{
    TempTree tree;
    object *p = load_document(kDocument, false);
    ASSERT_NE(p, nullptr);
    std::ofstream(tree.root / "victim.txt") << "keep\n";
    std::filesystem::create_symlink(tree.root / "victim.txt", tree.root / "link.kivsnap");
    std::ofstream(tree.root / "notes.kivsnap") << "not a snapshot\n";
    // Both targets already exist: one is a link to victim.txt, the other a plain file that holds
    // no snapshot. Each snapshot message must leave its target as it was.
    for (const char *leaf : {"link.kivsnap", "notes.kivsnap"}) {
        atom name;
        atom_setsym(&name, gensym(("Root:" + (tree.root / leaf).string()).c_str()));
        typedmess(p, gensym("snapshot"), 1, &name);
    }
    std::ifstream victim(tree.root / "victim.txt"), notes(tree.root / "notes.kivsnap");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "not a snapshot\n");
    // The link itself must survive too; a writer that swapped a new file into its place would keep
    // victim.txt intact but fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(tree.root / "link.kivsnap"));
    object_free(p);
}

TEST_F(PatcherSnapshot, AnEmbeddedSnapshotTravelsWithTheDocument)
{
    object *p = load_document(kDocument, false);
    EXPECT_TRUE(jpatcher_restoreenabled(p));
    // Restore is enabled on a plain patcher, goes off once embedding is on with nothing taken, and
    // has something to work with only after a snapshot exists.
    ASSERT_EQ(object_attr_setlong(p, gensym("embedsnapshot"), 1), 0);
    EXPECT_FALSE(jpatcher_restoreenabled(p));  // embedded, but nothing taken yet
    set_values(p, 7, 8, 9);
    // Writing the document is what takes the embedded snapshot here, so the values must be set
    // before this call.
    std::string text = write_document(p);
    EXPECT_TRUE(jpatcher_hasembeddedsnapshot(p));

    // Loading gives every object its state back; only the loadbang
    // sequence tells the boxes, once.
    object *q = load_document(text, true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(jpatcher_getembedsnapshot(q), 1);
    EXPECT_TRUE(jpatcher_hasembeddedsnapshot(q));
    EXPECT_EQ(values(q), (std::vector<int64_t>{7, 8, 9}));
    EXPECT_EQ(state(q, "obj-1")->restored, 1);
    // Written again, the document is the same.
    EXPECT_EQ(write_document(q), text);
    object_free(q);
    object_free(p);
}

TEST_F(PatcherSnapshot, ASubpatcherRefusesAndAnEmptyPatcherGivesOnlyItsName)
{
    object *p = load_document(kDocument, false);
    // The way to the subpatcher goes from id to box, from box to the object it holds, and from
    // there to that object's patcher at index 0.
    object *holder = jbox_get_object(jpatcher_getboxfromid(p, gensym("obj-2")));
    long index = 0;
    object *sub = object_subpatcher(holder, &index, nullptr);
    ASSERT_NE(sub, nullptr);
    {
        // The capture lives only in this block, so it holds the console text of just these two
        // refused calls.
        ConsoleCapture console;
        jpatcher_dosnapshot(sub, gensym("x.kivsnap"));
        jpatcher_dorestore(sub, gensym("x.kivsnap"), 0, nullptr);
        EXPECT_TRUE(console.contains("Snapshot can only be done in the top-level patcher."));
        EXPECT_TRUE(console.contains("Restore can only be done in the top-level patcher."));
    }
    EXPECT_EQ(jpatcher_getsnapshotinfo(sub), nullptr);
    object_free(p);

    object *empty = jpatcher_new_fromdictionary(nullptr);
    jpatcher_setembedsnapshot(empty, 1);
    // With embedding on, a null name puts the snapshot into the patcher and not into a file.
    jpatcher_dosnapshot(empty, nullptr);
    object *info = jpatcher_getsnapshotinfo(empty);
    ASSERT_NE(info, nullptr);
    t_dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(empty, d);
    // The written form nests twice: "patcher" holds a "snapshot" entry, and that entry holds the
    // payload under a second "snapshot" key. With no boxes the payload has one entry, its name,
    // and no child snapshots. The three pointers belong to d and are not freed on their own.
    object *inner = nullptr, *snap = nullptr, *payload = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &inner);
    ASSERT_EQ(dictionary_getdictionary((t_dictionary *)inner, gensym("snapshot"), &snap), 0);
    ASSERT_EQ(dictionary_getdictionary((t_dictionary *)snap, gensym("snapshot"), &payload), 0);
    EXPECT_EQ(dictionary_getentrycount((t_dictionary *)payload), 1);
    EXPECT_TRUE(dictionary_hasentry((t_dictionary *)payload, gensym("name")));
    object_free(d);
    object_free(empty);
}
