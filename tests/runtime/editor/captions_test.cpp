// A box's caption and a cord's probed value are written into the caller's
// buffer within its size, always terminated; the drag hover help names the
// patcher and the object in a box.

#include "kiv/atomtext.h"
#include "kiv/runedit.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace kivtest;

namespace {

// A box with a caption, a probe-able outlet of type "kivtestprobe" whose
// value is eight numbers, and a long text for both.
struct Talker {
    t_jbox box;
    void *out;
    atom values[8];
};

void talker_caption(Talker *, char *text, long size, double *x, double *y, double *w, double *h)
{
    snprintf(text, (size_t)size, "%s", std::string(300, 'c').c_str());
    *x = 4;
    *y = -20;
    *w = 0;  // the box's own width
    *h = 12;
}

void talker_probevalue(Talker *x, long, long, long *status, long *count, atom **atoms)
{
    *status = 0;
    *count = 8;
    *atoms = x->values;
}

void talker_free(Talker *x) { jbox_free(&x->box); }
void talker_take(Talker *, symbol *, long, atom *) {}
void *talker_new(symbol *, long argc, atom *argv);

kivclass *talker_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.talker", as_method(talker_new), as_method(talker_free),
                                sizeof(Talker), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(talker_caption), "getcaptioninfo", ATOM_CANT, 0);
        class_addmethod(k, as_method(talker_take), "kivtestprobe", ATOM_GIMME, 0);
        class_addmethod(k, as_method(talker_probevalue), "kivtestprobe_probevalue", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *talker_new(symbol *, long argc, atom *argv)
{
    Talker *x = (Talker *)object_alloc(talker_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, "kivtestprobe");
    for (int i = 0; i < 8; i++)
        atom_setfloat(x->values + i, 1000.25 + i);
    jbox_ready(&x->box);
    return x;
}

}  // namespace

TEST_F(OnePatcherTest, RunOnlyCaptionsAndProbeTextsStayInTheirBuffers)
{
    talker_class();
    object *a = make_box(patcher, R"({"box":{"kivclass":"kivtest.talker","id":"a",)"
                                  R"("patching_rect":[0.0,0.0,60.0,30.0]}})");
    object *b = make_box(patcher, R"({"box":{"kivclass":"kivtest.talker","id":"b",)"
                                  R"("patching_rect":[0.0,90.0,60.0,30.0]}})");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(jpatcher_connect(patcher, a, 0, b, 0), 0);

    // 128 bytes: the run-only bubble's buffer.
    char caption[128];
    memset(caption, 'x', sizeof caption);
    t_rect r{};
    ASSERT_EQ(jbox_getcaptioninfo(a, caption, sizeof caption, &r), 0);
    EXPECT_EQ(strlen(caption), sizeof caption - 1);
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.y, -20);
    EXPECT_EQ(r.width, 60);
    EXPECT_EQ(r.height, 12);

    // 16 bytes: the probe's buffer, against a value much longer.
    char probe[16];
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_EQ(jpatchline_probetext(line, probe, sizeof probe), 1);
    EXPECT_EQ(strlen(probe), sizeof probe - 1);
    EXPECT_EQ(std::string(probe).rfind("1000.25", 0), 0u) << probe;

    // A box whose object writes no caption leaves an empty text.
    object *plain = make_box(patcher, R"({"box":{"kivclass":"kivtest.node","id":"n"}})");
    jbox_getcaptioninfo(plain, caption, sizeof caption, &r);
    EXPECT_STREQ(caption, "");
}

TEST_F(OnePatcherTest, RunOnlyDragHelpNamesThePatcherAndTheBoxedObject)
{
    object *box = make_box(patcher, R"({"box":{"kivclass":"newobj","text":"print x"}})");
    ASSERT_NE(box, nullptr);
    char title[64];
    drag_hovertitle(nullptr, patcher, title, sizeof title);
    EXPECT_STREQ(title, "Drag item to patcher");
    drag_hovertitle(gensym("file"), box, title, sizeof title);
    EXPECT_STREQ(title, "Drag file to print");
}
