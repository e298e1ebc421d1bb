// The preset box: its slot grid, store and recall in include and
// whole-patcher modes, clearing, the mouse, slots kept through a patcher save
// and reload and through a ".kivpresets" file, the old-format collector, and
// damaged records that must neither hang nor read past their slot.

#include "jpatcherlib/jgraphics_support.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atomarray.h"
#include "kiv/defer.h"
#include "kiv/mess.h"
#include "kiv/path.h"
#include "kiv/preset.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// "kivtest.slider": a user-interface box holding one integer. "int" sets it
// and sends it out of its outlet; "preset" describes it with preset_int.
struct Slider {
    t_jbox box;
    void *out;
    int64_t value;
};

void slider_int(Slider *x, int64_t n)
{
    x->value = n;
    outlet_int((outlet *)x->out, n);
}
void slider_preset(Slider *x) { preset_int(x, x->value); }
void slider_free(Slider *x) { jbox_free(&x->box); }

kivclass *slider_class();

void *slider_new(symbol *, long argc, atom *argv)
{
    if (!object_dictionaryarg(argc, argv))
        return nullptr;
    auto *x = (Slider *)object_alloc(slider_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

kivclass *slider_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.slider", as_method(slider_new), as_method(slider_free),
                                sizeof(Slider), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(slider_int), "int", ATOM_LONG, 0);
        class_addmethod(k, as_method(slider_preset), "preset", 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

std::string box_json(const char *cls, const char *id, const char *rect = "[0, 0, 100, 40]")
{
    return std::string("{\"box\": {\"kivclass\": \"") + cls + "\", \"id\": \"" + id +
           "\", \"patching_rect\": " + rect + "}}";
}

void send_int(object *x, const char *selector, long n)
{
    atom a;
    atom_setlong(&a, n);
    typedmess(x, gensym(selector), 1, &a);
}

// Calls the box's method of that name with its own parameter types, as the
// patcher view calls the mouse and paint methods.
template <typename R, typename... A> R call(object *box, const char *name, A... args)
{
    method m = zgetfn(box, gensym(name));
    EXPECT_NE(m, nullptr) << name;
    using Fn = R (*)(object *, A...);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(m))(box, args...) : R();
}

long state(object *preset, long n)
{
    return (long)(intptr_t)object_method(preset, gensym("getstate"), (void *)(intptr_t)n);
}

// Slot 1 current, slot 2 stored, slot 3 empty.
void current_stored_empty(object *preset)
{
    send_int(preset, "store", 1);
    send_int(preset, "store", 2);
    send_int(preset, "int", 1);
}

int64_t value(object *slider) { return ((Slider *)slider)->value; }

// A preset box "obj-<n>" loaded from a document whose "preset_data" holds the
// entries given.
object *loaded_preset(object *patcher, int n, const std::string &entries)
{
    object *p = make_box(patcher, "{\"box\": {\"kivclass\": \"preset\", \"id\": \"obj-" +
                                      std::to_string(n) +
                                      "\", \"patching_rect\": [0, 0, 100, 40], "
                                      "\"preset_data\": [" +
                                      entries + "]}}");
    if (p)
        typedmess(p, gensym("loadbang"), 0, nullptr);
    return p;
}

class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        slider_class();
        box_log().clear();
        patcher = jpatcher_new_fromdictionary(nullptr);
        preset = make_box(patcher, box_json("preset", "obj-1"));
        a = make_box(patcher, box_json("kivtest.slider", "obj-2"));
        b = make_box(patcher, box_json("kivtest.slider", "obj-3"));
        log = make_box(patcher, box_json("kivtest.node", "obj-4"));
        ASSERT_NE(preset, nullptr);
        ASSERT_EQ(object_classname(preset), gensym("preset"));
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
    }
    object *patcher = nullptr, *preset = nullptr, *a = nullptr, *b = nullptr, *log = nullptr;
};

TEST_F(PresetTest, TheGridShowsWholeSlotsAndEveryPointMapsToOne)
{
    // 100 x 40 with slot size 8 and pitch 12: 8 columns, 3 rows.
    struct Case {
        double x, y;
        long slot;
    } cases[] = {
        {5, 5, 1}, {17, 5, 2},   {95, 5, 8},  {5, 17, 9},     {99, 39, 24},
        {0, 0, 1}, {14.5, 5, 1}, {-3, 20, 9}, {500, 500, 24},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call<long>(preset, "pt2index", t_pt{c.x, c.y}), c.slot) << c.x << "," << c.y;
    // A box narrower than one pitch still has one column.
    object *narrow = make_box(patcher, box_json("preset", "obj-9", "[0, 0, 10, 40]"));
    EXPECT_EQ(call<long>(narrow, "pt2index", t_pt{5, 17}), 2);
}

TEST_F(PresetTest, IncludeModeStoresTheConnectedObjectsAndRecallSendsTheirMessages)
{
    ASSERT_EQ(jpatcher_connect(patcher, preset, 0, a, 0), 0);
    ASSERT_EQ(jpatcher_connect(patcher, preset, 1, log, 0), 0);
    send_int(a, "int", 64);
    send_int(b, "int", 7);
    send_int(preset, "store", 3);
    EXPECT_EQ(state(preset, 3), 2);
    send_int(a, "int", 1);
    send_int(b, "int", 1);
    box_log().clear();
    send_int(preset, "int", 3);
    EXPECT_EQ(value(a), 64);
    EXPECT_EQ(value(b), 1) << "only the connected slider takes part";
    EXPECT_EQ(box_log(), (std::vector<std::string>{"obj-4 3"}));
    EXPECT_EQ(state(preset, 3), 1);
    // An empty slot recalls nothing and sends nothing.
    box_log().clear();
    send_int(preset, "int", 5);
    EXPECT_TRUE(box_log().empty());
    EXPECT_EQ(state(preset, 5), 3);
}

TEST_F(PresetTest, WholePatcherModeTakesEveryInterfaceObjectButTheExcludedOnes)
{
    ASSERT_EQ(jpatcher_connect(patcher, preset, 2, b, 0), 0);
    send_int(a, "int", 10);
    send_int(b, "int", 20);
    send_int(preset, "store", 1);
    send_int(a, "int", 0);
    send_int(b, "int", 0);
    typedmess(preset, gensym("int"), 0, nullptr);
    send_int(preset, "int", 1);
    EXPECT_EQ(value(a), 10);
    EXPECT_EQ(value(b), 0) << "the slider on the exclude outlet stays out";
}

TEST_F(PresetTest, SlotZeroMeansTheCurrentSlotAndOutOfRangeSlotsDoNothing)
{
    send_int(a, "int", 5);
    send_int(preset, "store", 0);
    EXPECT_EQ(state(preset, 1), 1) << "store 0 with no current slot stores slot 1, now current";
    send_int(preset, "clear", 0);
    EXPECT_EQ(state(preset, 1), 3);
    send_int(preset, "store", 2049);
    send_int(preset, "store", 2048);
    EXPECT_EQ(state(preset, 2048), 2);
    send_int(preset, "clear", 2049);
    EXPECT_EQ(state(preset, 2048), 2);
    typedmess(preset, gensym("clearall"), 0, nullptr);
    EXPECT_EQ(state(preset, 2048), 3);
}

TEST_F(PresetTest, ARecallIgnoresStoresAndRecallsItDrivesItself)
{
    // The slider's outlet feeds the preset box: while a recall replays, the
    // value arriving back must not recall (or store) again.
    ASSERT_EQ(jpatcher_connect(patcher, preset, 0, a, 0), 0);
    ASSERT_EQ(jpatcher_connect(patcher, a, 0, preset, 0), 0);
    send_int(preset, "store", 1);  // a holds 0
    send_int(a, "int", 2);         // recalls nothing: slot 2 is empty
    send_int(preset, "store", 2);  // a holds 2
    send_int(preset, "int", 1);
    EXPECT_EQ(value(a), 0);
    EXPECT_EQ(state(preset, 1), 1) << "slot 1 stays current, not the 0 sent back";
}

TEST_F(PresetTest, ShiftClickStoresOnMouseUpAndShiftOptionClickClears)
{
    ASSERT_EQ(jpatcher_connect(patcher, preset, 3, log, 0), 0);
    auto mouse = [&](const char *what, double x, double y, long mods) {
        call<void>(preset, what, (object *)nullptr, t_pt{x, y}, mods);
    };
    mouse("mousedown", 17, 5, 0);  // empty slot 2: nothing
    mouse("mouseup", 17, 5, 0);
    EXPECT_EQ(state(preset, 2), 3);
    EXPECT_TRUE(box_log().empty());
    mouse("mousedown", 17, 5, 2);
    EXPECT_EQ(state(preset, 2), 0) << "pressed while the store is pending";
    mouse("mouseup", 17, 5, 2);
    EXPECT_EQ(state(preset, 2), 2);
    EXPECT_EQ(box_log(), (std::vector<std::string>{"obj-4 2"}));
    mouse("mousedown", 17, 5, 2 | 8);
    mouse("mouseup", 17, 5, 0);
    EXPECT_EQ(state(preset, 2), 3);
}

TEST_F(PresetTest, SlotsSurviveASaveAndReloadOfThePatcher)
{
    send_int(a, "int", 11);
    send_int(b, "int", 22);
    send_int(preset, "store", 1);
    send_int(a, "int", 44);
    send_int(preset, "store", 4);
    std::string doc = write_document(patcher);
    EXPECT_NE(doc.find("\"preset_data\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("\"obj-2\""), std::string::npos);

    object *again = load_document(doc);
    ASSERT_NE(again, nullptr);
    object *p2 = jpatcher_getboxfromid(again, gensym("obj-1"));
    object *a2 = jpatcher_getboxfromid(again, gensym("obj-2"));
    object *b2 = jpatcher_getboxfromid(again, gensym("obj-3"));
    EXPECT_EQ(state(p2, 1), 2);
    EXPECT_EQ(state(p2, 2), 3);
    EXPECT_EQ(state(p2, 4), 2);
    send_int(p2, "int", 1);
    EXPECT_EQ(value(a2), 11);
    EXPECT_EQ(value(b2), 22);
    send_int(p2, "int", 4);
    EXPECT_EQ(value(a2), 44);
    // A record whose box went before the save is written "<invalid>" and
    // skipped at recall; the others still replay.
    jpatcher_deleteobj(again, b2);
    std::string doc2 = write_document(again);
    EXPECT_NE(doc2.find("<invalid>"), std::string::npos);
    object_free(again);
    object *third = load_document(doc2);
    ASSERT_NE(third, nullptr);
    send_int(jpatcher_getboxfromid(third, gensym("obj-1")), "int", 1);
    EXPECT_EQ(value(jpatcher_getboxfromid(third, gensym("obj-2"))), 11);
    object_free(third);
}

TEST_F(PresetTest, APresetFileKeepsOneSlotAndReadingLeavesTheOthers)
{
    std::filesystem::path dir = make_temp_folder("presets");
    std::string file = (dir / "foo.kivpresets").string();
    send_int(a, "int", 3);
    send_int(preset, "store", 1);
    send_int(a, "int", 9);
    send_int(preset, "store", 2);
    atom args[2];
    atom_setlong(args, 2);
    atom_setsym(args + 1, gensym(file.c_str()));
    typedmess(preset, gensym("write"), 2, args);
    std::string text = read_text(file);
    EXPECT_NE(text.find("\"number\" : 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"number\" : 1"), std::string::npos) << text;

    // Another patcher with the same box ids reads the file into slot 2.
    object *other = jpatcher_new_fromdictionary(nullptr);
    object *p2 = make_box(other, box_json("preset", "obj-1"));
    object *a2 = make_box(other, box_json("kivtest.slider", "obj-2"));
    send_int(a2, "int", 5);
    send_int(p2, "store", 1);
    typedmess(p2, gensym("read"), 1, args + 1);
    EXPECT_EQ(state(p2, 1), 2);
    EXPECT_EQ(state(p2, 2), 2);
    send_int(a2, "int", 0);
    send_int(p2, "int", 2);
    EXPECT_EQ(value(a2), 9);
    send_int(p2, "int", 1);
    EXPECT_EQ(value(a2), 5);

    ConsoleCapture console;
    atom missing;
    atom_setsym(&missing, gensym("no-such-file.kivpresets"));
    typedmess(p2, gensym("read"), 1, &missing);
    EXPECT_TRUE(console.contains("preset: file no-such-file.kivpresets not found"));
    object_free(other);
}

TEST_F(PresetTest, TheOldFormatCollectorHandsItsSlotsToTheNextPresetBox)
{
    object *v = (object *)vpreset_new(gensym("vpreset"), 0, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(gensym("#X")->thing, v);
    // Slot 2: [box number, three dropped atoms, data...] ";" -- the box at
    // place 1 of the new patcher's list is its first slider.
    std::vector<atom> line(9);
    atom_setlong(&line[0], 2);
    atom_setlong(&line[1], 0);
    atom_setlong(&line[2], 1);
    for (int i = 3; i < 6; i++)
        atom_setlong(&line[(size_t)i], 0);
    atom_setsym(&line[6], gensym("int"));
    atom_setlong(&line[7], 77);
    atom_setsym(&line[8], gensym(";"));
    typedmess(v, gensym("append"), (long)line.size(), line.data());

    object *old = jpatcher_new_fromdictionary(nullptr);
    object *p2 = make_box(old, box_json("preset", "obj-1"));
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    object *a2 = make_box(old, box_json("kivtest.slider", "obj-2"));
    typedmess(p2, gensym("loadbang"), 0, nullptr);
    EXPECT_EQ(state(p2, 2), 2);
    send_int(p2, "int", 2);
    EXPECT_EQ(value(a2), 77);
    object_free(old);
}

TEST_F(PresetTest, DamagedRecordsEndTheWalkWithoutHangingOrOverreading)
{
    // Lengths 0, 2, past the end and not a number: each must stop the walk
    // (a first good record still replays).
    const char *cases[] = {
        "[0, \"obj-2\", \"kivtest.slider\", \"int\", 1]",
        "[2, \"obj-2\"]",
        "[5, \"obj-2\", \"kivtest.slider\", \"int\", 42, 9, \"obj-2\", \"kivtest.slider\"]",
        "[5, \"obj-2\", \"kivtest.slider\", \"int\", 42, \"x\", 1, 2, 3]",
        "[-4, 1, 2, 3]",
    };
    int n = 20;
    for (const char *data : cases) {
        object *p = loaded_preset(patcher, n++,
                                  std::string("{\"number\": 1, \"data\": ") + data +
                                      "}, {\"data\": [1]}, {\"number\": 0, \"data\": [1]}");
        ASSERT_NE(p, nullptr) << data;
        send_int(a, "int", 0);
        send_int(p, "int", 1);
        bool good_first = std::string(data).rfind("[5,", 0) == 0;
        EXPECT_EQ(value(a), good_first ? 42 : 0) << data;
        EXPECT_EQ(state(p, 2), 3);
    }
}

TEST_F(PresetTest, DataHoldingArraysOrDictionariesIsIgnoredAndSavesCleanly)
{
    // A slot of such data once held the document's own nested array: saving
    // handed it to a second owner and freeing both freed it twice, and in a
    // record's box place it was taken for a box.
    const char *cases[] = {
        "[[{\"number\": 3, \"data\": [5, \"obj-2\", \"kivtest.slider\", \"int\", 64]}], "
        "\"obj-3\"]",
        "[5, [\"obj-2\"], \"kivtest.slider\", \"int\", 64]",
        "[5, \"obj-2\", \"kivtest.slider\", \"int\", {\"n\": 64}]",
    };
    int n = 30;
    for (const char *data : cases) {
        object *p = loaded_preset(patcher, n++,
                                  std::string("{\"number\": 1, \"data\": ") + data +
                                      "}, {\"number\": 2, \"data\": [5, \"obj-2\", "
                                      "\"kivtest.slider\", \"int\", 42]}");
        ASSERT_NE(p, nullptr) << data;
        send_int(a, "int", 0);
        EXPECT_EQ(state(p, 1), 3) << data;
        send_int(p, "int", 1);
        EXPECT_EQ(value(a), 0) << data;
        send_int(p, "int", 2);  // the good entry beside it still loads
        EXPECT_EQ(value(a), 42) << data;
        std::string doc = write_document(patcher);
        EXPECT_EQ(doc.find("\"number\" : 3"), std::string::npos) << doc;
    }
}

TEST_F(PresetTest, TheProtocolCollectsOnlyDuringAStore)
{
    EXPECT_EQ(preset_collection(), nullptr);
    preset_int(a, 1);  // nothing under way: nothing happens
    preset_store("ossl", a, gensym("kivtest.slider"), gensym("int"), 5L);
    ASSERT_EQ(jpatcher_connect(patcher, preset, 0, a, 0), 0);
    send_int(a, "int", 8);
    send_int(preset, "store", 1);
    send_int(a, "int", 0);
    send_int(preset, "int", 1);
    EXPECT_EQ(value(a), 8);
}

}  // namespace

namespace {

// "kivtest.storage": the outside storage a preset box can drive; it logs the
// calls it gets and lists slots 2 and 5 as used.
struct Storage {
    t_jbox box;
};
void storage_log(Storage *, symbol *s, long argc, atom *argv)
{
    std::string line = std::string("storage ") + s->name;
    for (long i = 0; i < argc; i++)
        line += " " + std::to_string(atom_getlong(argv + i));
    box_log().push_back(line);
}
long storage_usedslotlist(Storage *, symbol *, long, atom *, atom *rv)
{
    atom used[2];
    atom_setlong(used, 2);
    atom_setlong(used + 1, 5);
    atom_setobj(rv, atomarray_new(2, used));
    return 0;
}
void storage_free(Storage *x) { jbox_free(&x->box); }
kivclass *storage_class();
void *storage_new(symbol *, long argc, atom *argv)
{
    auto *x = (Storage *)object_alloc(storage_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}
kivclass *storage_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.storage", as_method(storage_new), as_method(storage_free),
                                sizeof(Storage), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        for (const char *m : {"store", "int", "delete"})
            class_addmethod(k, as_method(storage_log), m, ATOM_GIMME, 0);
        class_addmethod(k, as_method(storage_usedslotlist), "usedslotlist", ATOM_GIMMEBACK, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

TEST_F(PresetTest, ABoundStorageKeepsTheSlotsAndUnbindingEmptiesThem)
{
    storage_class();
    make_box(patcher, "{\"box\": {\"kivclass\": \"kivtest.storage\", \"id\": \"obj-8\", "
                      "\"varname\": \"store1\", \"patching_rect\": [0, 0, 40, 20]}}");
    send_int(preset, "store", 1);  // a local slot, emptied by the binding
    object_attr_setsym(preset, gensym("pattrstorage"), gensym("store1"));
    sched_dequeue();
    EXPECT_EQ(state(preset, 1), 3);
    EXPECT_EQ(state(preset, 2), 2);
    EXPECT_EQ(state(preset, 5), 2);
    box_log().clear();
    send_int(preset, "int", 2);
    send_int(preset, "store", 3);
    send_int(preset, "clear", 5);
    typedmess(preset, gensym("clearall"), 0, nullptr);
    EXPECT_EQ(box_log(), (std::vector<std::string>{"storage int 2", "storage store 3",
                                                   "storage delete 5", "storage delete"}));
    std::string doc = write_document(patcher);
    EXPECT_NE(doc.find("\"pattrstorage\" : \"store1\""), std::string::npos);
    EXPECT_EQ(doc.find("\"preset_data\""), std::string::npos);

    object_attr_setsym(preset, gensym("pattrstorage"), gensym(""));
    sched_dequeue();
    EXPECT_EQ(state(preset, 3), 3);
    box_log().clear();
    send_int(preset, "store", 1);
    EXPECT_TRUE(box_log().empty()) << "unbound again: nothing reaches the storage";
}

}  // namespace

namespace {

TEST_F(PresetTest, SlotsPaintInTheColourOfTheirState)
{
    kivtest::Canvas canvas(100, 40);
    current_stored_empty(preset);
    call<void>(preset, "paintto", canvas.g, 0L);
    struct Case {
        int x, y;
        const char *colour;
    } cases[] = {
        {8, 8, "(201,212,255,255)"},   // current: the active colour
        {20, 8, "(105,105,105,255)"},  // stored
        {32, 8, "(212,212,212,255)"},  // empty
        {14, 8, "(240,240,240,255)"},  // the gap between slots: the background
        {8, 20, "(212,212,212,255)"},  // slot 9, first of row 2
    };
    for (const Case &c : cases)
        EXPECT_EQ(kivtest::describe(canvas.at(c.x, c.y)), c.colour) << c.x << "," << c.y;

    // In a locked view the slot under the mouse gets an outline and its number.
    call<void>(preset, "mousemove", (object *)nullptr, t_pt{32, 8}, 0L);
    call<void>(preset, "paintto", canvas.g, 1L);
    EXPECT_NE(kivtest::describe(canvas.at(28, 4)), "(212,212,212,255)") << "outline";
    if (const char *keep = std::getenv("KIV_PRESET_PICTURE"))
        jgraphics_image_surface_writepng(canvas.s, keep, 0, 72);
}

}  // namespace

namespace {

TEST_F(PresetTest, TypedTextGivesTheRectangleAndTheSlotSize)
{
    kivclass *c = class_findbyname(gensym("box"), gensym("preset"));
    ASSERT_NE(c, nullptr);
    atom args[2];
    atom_setlong(args, 30);
    atom_setlong(args + 1, 50);
    t_dictionary *d = object_dictionary_fromnewargs(patcher, c, 2, args, 0, nullptr);
    ASSERT_NE(d, nullptr);
    long n = 0;
    atom *r = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("patching_rect"), &n, &r), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<double>({atom_getfloat(r), atom_getfloat(r + 1), atom_getfloat(r + 2),
                                   atom_getfloat(r + 3)}),
              std::vector<double>({30, 50, 100, 40}));
    int64_t size = 0;
    EXPECT_EQ(dictionary_getlong(d, gensym("bubblesize"), &size), 0);
    EXPECT_EQ(size, 8);
    object_free(d);
}

}  // namespace

namespace {

// The run-only program's look: shaded bubbles on the 9-pixel grid with
// margin and spacing 3, a ring round the hovered one, no slot at all in a
// box too small for one.
class RunOnlyPresetTest : public PresetTest
{
protected:
    void SetUp() override
    {
        kiv_setrunonly(1);
        PresetTest::SetUp();
    }
    void TearDown() override
    {
        PresetTest::TearDown();
        kiv_setrunonly(0);
    }
};

TEST_F(RunOnlyPresetTest, StoredBubblesAreShadedAndTheHoveredOneIsRinged)
{
    kivtest::Canvas canvas(100, 40);
    current_stored_empty(preset);
    call<void>(preset, "paintto", canvas.g, 1L);
    // Slot 2's bubble (15, 3, 9, 9) runs from its light top to its dark foot.
    EXPECT_GT(canvas.at(19, 5).r, canvas.at(19, 10).r + 40);
    // The current slot is shaded in the active colours: blue over red.
    EXPECT_GT(canvas.at(7, 7).b, canvas.at(7, 7).r + 20);
    EXPECT_EQ(kivtest::describe(canvas.at(31, 7)), "(212,212,212,255)");  // empty

    // A ring of the circle colour lies just outside the hovered bubble.
    EXPECT_TRUE(canvas.clear(26, 7));
    call<void>(preset, "mousemove", (object *)nullptr, t_pt{31, 7}, 0L);
    EXPECT_EQ(call<long>(preset, "pt2index", t_pt{31, 7}), 3);
    kivtest::Canvas again(100, 40);
    call<void>(preset, "paintto", again.g, 1L);
    EXPECT_FALSE(again.clear(26, 7));
    if (const char *keep = std::getenv("KIV_PRESET_PICTURE"))
        jgraphics_image_surface_writepng(again.s, keep, 0, 72);
}

TEST_F(RunOnlyPresetTest, ABoxTooSmallForOneBubbleHasNoSlots)
{
    object *tiny = make_box(patcher, box_json("preset", "obj-9", "[0, 0, 10, 10]"));
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(call<long>(tiny, "pt2index", t_pt{5, 5}), 0);
    EXPECT_EQ(call<long>(preset, "pt2index", t_pt{5, 5}), 1);
}

}  // namespace
