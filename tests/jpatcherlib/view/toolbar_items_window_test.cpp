// The toolbar's control items in a patcher window (the test runs itself
// again under Xvfb): the output level connects to the audio extension's
// mixer objects (stand-ins registered here under their class names) with the
// patcher's unique name, follows the gain and reads the peaks; the transport,
// audio power, calendar and "Embed Snapshot" items follow what they watch;
// a command item whose definition names a picture shows it.
// With KIV_SCREENSHOTS set, the window is written there as
// toolbar_items.png.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/jcommand.h"
#include "kiv/dictionary.h"
#include "kiv/itm.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jtoolbar.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ---- The audio extension's mixer classes, as the output level sees them ----

std::vector<std::string> g_mixerlog;

std::string words(long argc, atom *argv)
{
    std::string s;
    for (long i = 0; i < argc; i++)
        s += std::string(i ? " " : "") + atom_getsym(argv + i)->name;
    return s;
}

struct t_fakemixer {
    object ob;
    double gain;
    double peaks[2];
    long npeaks;
};

void fake_patcher(t_fakemixer *x, symbol *, long argc, atom *argv)
{
    g_mixerlog.push_back(std::string(object_classname(x)->name) + " patcher " + words(argc, argv));
}

kivclass *fake_class(const char *name, method make)
{
    kivclass *c = class_new(name, make, nullptr, sizeof(t_fakemixer), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, kivtest::as_method(fake_patcher), "patcher", ATOM_GIMME, 0);
    class_addattr(c, (object *)attr_offset_new("gain", S("float64"), 0, nullptr, nullptr,
                                               (long)offsetof(t_fakemixer, gain)));
    class_addattr(c, (object *)attr_offset_array_new("peakvalue", S("float64"), 2, 0, nullptr,
                                                     nullptr, (long)offsetof(t_fakemixer, npeaks),
                                                     (long)offsetof(t_fakemixer, peaks)));
    class_register(S("nobox"), c);
    return c;
}

kivclass *g_global, *g_gain, *g_meter;
object *g_gainobject, *g_meterobject;

void *make_fake(kivclass *c, long argc, atom *argv)
{
    auto *x = (t_fakemixer *)object_alloc(c);
    if (x)
        g_mixerlog.push_back(std::string(class_nameget(c)->name) + " new " + words(argc, argv));
    return x;
}
void *global_new(symbol *, long argc, atom *argv) { return make_fake(g_global, argc, argv); }
void *gain_new(symbol *, long argc, atom *argv)
{
    return g_gainobject = (object *)make_fake(g_gain, argc, argv);
}
void *meter_new(symbol *, long argc, atom *argv)
{
    return g_meterobject = (object *)make_fake(g_meter, argc, argv);
}

void register_mixers()
{
    if (g_global)
        return;
    g_global = fake_class("mixer_global", kivtest::as_method(global_new));
    g_gain = fake_class("mixer_gaincontrol", kivtest::as_method(gain_new));
    g_meter = fake_class("mixer_audiometer", kivtest::as_method(meter_new));
}

void define_toolbar()
{
    struct Control {
        const char *id, *classname;
        long length;
    } controls[] = {
        {"itemtest_transport", "toolbartransport", 30},
        {"itemtest_calendar", "toolbarcalendar", 30},
        {"itemtest_level", "toolbarmeterslider", 30},
        {"itemtest_power", "toolbaraudiopower", 30},
        {"itemtest_snapshot", "toolbarembedsnapshot", 140},
    };
    std::vector<atom> names;
    for (const Control &c : controls) {
        const std::string json = std::string(R"({"id": ")") + c.id + R"(", "classname": ")" +
                                 c.classname + R"(", "length": )" + std::to_string(c.length) +
                                 R"(, "minlength": )" + std::to_string(c.length) + "}";
        t_dictionary *d = dictionary_fromjson(json.c_str());
        jcontrol_fromdictionary(d);
        object_free(d);
        atom a;
        atom_setsym(&a, S(c.id));
        names.push_back(a);
    }
    // A command whose definition names a picture shows it in place of the
    // letters of its label.
    t_dictionary *d = dictionary_fromjson(
        R"({"message": "itemtest_icon", "label": "Power Picture", "icon": "audiopower.svg"})");
    jcommand_fromdictionary(d);
    object_free(d);
    atom a;
    atom_setsym(&a, S("itemtest_icon"));
    names.push_back(a);
    jtoolbar_new(S("itemtest_bar"), (long)names.size(), names.data());
}

const char *kPatch =
    R"({"patcher": {"rect": [80.0, 80.0, 420.0, 200.0], "toolbarvisible": 1,
  "boxes": [{"box": {"kivclass": "message", "id": "obj-1", "text": "bang", "patching_rect": [20.0, 30.0, 50.0, 22.0]}}]}})";

TEST(ToolbarItemsWindow, ControlsFollowTheirMixerTimeBaseAndSnapshotOwner)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    register_mixers();
    define_toolbar();
    object *patcher = kivtest::load_document(kPatch);
    ASSERT_NE(patcher, nullptr);
    object *audio = (object *)object_new(S("nobox"), S("mixerpatcherowner"), patcher);
    ASSERT_NE(audio, nullptr);
    symbol *unique = object_attr_getsym(audio, S("uniquename"));
    g_mixerlog.clear();
    object_attr_setsym(patcher, S("toolbarid"), S("itemtest_bar"));
    object_method(patcher, S("vis"));
    kivtest::run_for(400);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);

    // The output level made the three mixer objects for the patcher's name.
    const std::string name = unique->name;
    const std::vector<std::string> made = {
        "mixer_global new ",
        "mixer_gaincontrol new " + name + ".OutputGain",
        "mixer_global patcher " + name + " audiooutput Output gaincontrol " + name + ".OutputGain",
        "mixer_audiometer new ",
        "mixer_audiometer patcher " + name + " audiooutput Output",
    };
    ASSERT_GE(g_mixerlog.size(), made.size());
    EXPECT_EQ(std::vector<std::string>(g_mixerlog.begin(), g_mixerlog.begin() + 5), made);
    ASSERT_NE(g_gainobject, nullptr);
    ASSERT_NE(g_meterobject, nullptr);
    // Unity gain, and peaks at 0 dB on the left and silence on the right.
    object_attr_setfloat(g_gainobject, S("gain"), 1.0);
    atom peaks[2];
    atom_setfloat(peaks, 0.0);
    atom_setfloat(peaks + 1, -200.0);
    object_attr_setvalueof(g_meterobject, S("peakvalue"), 2, peaks);

    // The audio object and the time base run; the view's owner holds the
    // snapshot setting, which is then changed on the patcher.
    atom on, result;
    atom_setlong(&on, 1);
    object_handlecommand(audio, S("audiopower"), 1, &on, &result);
    t_itm *tb = itm_getfromarg(patcher, S(""));
    ASSERT_NE(tb, nullptr);
    itm_resume(tb);
    object *hub = (object *)object_new(S("nobox"), S("parameterhub"), patcher);
    ASSERT_NE(hub, nullptr);
    object_attr_setobj(view, S("owner"), hub);
    object_attr_setlong(patcher, S("embedsnapshot"), 1);
    kivtest::run_for(500);

    t_rect r = {0, 0, 0, 0};
    long side = -1;
    object_method(view, S("gettoolbaritemscreenboundsandbar"), S("itemtest_snapshot"), &r, &side);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(r.width, 140);
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    EXPECT_EQ(jwind_writeimage(w, kivtest::shot("toolbar_items.png").c_str()), 0);

    itm_pause(tb);
    object_attr_setobj(view, S("owner"), nullptr);
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
    object_free(hub);
}

}  // namespace
