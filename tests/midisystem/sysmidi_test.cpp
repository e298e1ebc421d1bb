// The MIDI system with the loopback driver from the program's driver folder:
// start-up with no ports, ports made and named on request with the system's
// error texts, lookups and channel totals, the input ring (wrap, refusal of
// oversize packets and of writes that would overrun unread input, bytes
// handed out as a copy, a writer thread against the reader), and settings
// files that restore port settings and obey nothing but their own lines.

#include "kiv/atom.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/sysmidi.h"
#include "support/console_capture.h"
#include "internals/midi_probe.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <link.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

object *sys() { return (object *)sysmidi_getinstance(); }

void send(const char *selector, std::vector<atom> args)
{
    object_method_typed(sys(), gensym(selector), (long)args.size(), args.data(), nullptr);
}

using kivtest::L;
using kivtest::SA;

void make_ports(std::vector<const char *> names)
{
    kivtest::midi_clear_ports();
    for (const char *n : names) {
        send("createinport", {SA(n), SA("loopback")});
        send("createoutport", {SA(n), SA("loopback")});
    }
}

void drain()
{
    t_sysmidiport *port;
    unsigned char data[SYSMIDI_MAXNOWPACKET];
    double time;
    long size;
    while (sysmidi_rcvpacket(&port, data, &time, &size) == 0) {
    }
}

// Runs in a fresh process: it needs the MIDI system's ports, ring and settings
// as start-up left them, which the MIDI object tests change.
TEST(SysMidi, StartsWithTheLoopbackDriverAndNoPorts)
{
    kivtest::in_fresh_process([&] {
        ASSERT_NE(sysmidi_getinstance(), nullptr);
        EXPECT_EQ(gensym("#SM")->thing, sys());
        EXPECT_TRUE(sysmidi_hasdriver());
        kivtest::midi_clear_ports();
        EXPECT_EQ(sysmidi_numinports(), 0);
        EXPECT_EQ(sysmidi_numoutports(), 0);
        EXPECT_EQ(sysmidi_inchans(), 0);
        long abbrev = 9, found = 9;
        EXPECT_EQ(sysmidi_parseport(gensym("a"), 1, &abbrev, &found), -1);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(abbrev, 0);
        EXPECT_EQ(sysmidi_nametoport(gensym("a"), 1), nullptr);
        EXPECT_EQ(sysmidi_inputpending(), 0);
    });
}

// A start-up that uses no MIDI loads no driver. The first use finds them
// once, whichever thread asks first: every asker sees them installed.
TEST(SysMidi, DriversAreFoundOnceOnTheFirstUseFromAnyThread)
{
    kivtest::in_fresh_process([&] {
        auto loopback_loaded = [] {
            return dl_iterate_phdr(
                       [](dl_phdr_info *info, size_t, void *) {
                           return info->dlpi_name && strstr(info->dlpi_name, "/loopback") ? 1 : 0;
                       },
                       nullptr) != 0;
        };
        EXPECT_FALSE(loopback_loaded());
        std::atomic<int> saw{0};
        std::vector<std::thread> askers;
        for (int i = 0; i < 4; i++)
            askers.emplace_back([&] { saw += sysmidi_hasdriver() ? 1 : 0; });
        saw += sysmidi_hasdriver() ? 1 : 0;
        for (std::thread &t : askers)
            t.join();
        EXPECT_EQ(saw.load(), 5);
        EXPECT_TRUE(loopback_loaded());
        t_linklist *drivers = sysmidi_getinstance()->drivers;
        long loopbacks = 0;
        for (long i = 0; i < linklist_getsize(drivers); i++)
            loopbacks +=
                ((t_mididriver *)linklist_getindex(drivers, i))->name == gensym("loopback");
        EXPECT_EQ(loopbacks, 1);
    });
}

TEST(SysMidi, PortRequestsReportTheirErrors)
{
    make_ports({"A"});
    struct Case {
        const char *selector;
        std::vector<atom> args;
        const char *text;
    } cases[] = {
        {"createinport", {}, "sysmidi: createinport: missing arguments"},
        {"createoutport", {L(3)}, "sysmidi: createoutport: bad arguments"},
        {"createinport", {SA("A"), SA("loopback")}, "sysmidi: createinport: port A already exists"},
        {"createinport", {SA("B")}, "sysmidi: createinport: no driver coremidi"},
        {"createinport", {SA("B"), SA("nowhere")}, "sysmidi: createinport: no driver nowhere"},
        {"deleteinport", {SA("Z")}, "sysmidi: deleteinport: no port Z"},
        {"deleteoutport", {}, "sysmidi: deleteoutport: missing arguments"},
        {"inportinfo", {SA("Z"), SA("nobody")}, "sysmidi: inportinfo: no port Z"},
        {"driver", {L(1)}, "sysmidi_driver: bad message"},
    };
    for (Case &c : cases) {
        kivtest::ConsoleCapture console;
        send(c.selector, c.args);
        EXPECT_TRUE(console.contains(c.text)) << c.text;
    }
    // Names compare without regard to case for drivers.
    send("createinport", {SA("C"), SA("LoopBack")});
    EXPECT_NE(sysmidi_nametoport(gensym("C"), 1), nullptr);
}

// Runs in a fresh process: it needs the MIDI system's ports, ring and settings
// as start-up left them, which the MIDI object tests change.
TEST(SysMidi, PortsGetLettersOffsetsAndLookups)
{
    kivtest::in_fresh_process([&] {
        make_ports({"A", "x", "C"});
        send("autosetup", {});
        ASSERT_EQ(sysmidi_numinports(), 3);
        EXPECT_EQ(sysmidi_inchans(), 48);
        EXPECT_EQ(sysmidi_outchans(), 48);
        t_sysmidiport *a = sysmidi_indextoport(0, 1), *x = sysmidi_indextoport(1, 1),
                      *c = sysmidi_indextoport(2, 1);
        EXPECT_EQ(a->abbrev, 1);
        EXPECT_EQ(c->offset, 32);
        EXPECT_EQ(x->created, 1);
        EXPECT_EQ(sysmidi_porttoindex(c, 1), 2);
        EXPECT_EQ(sysmidi_rawport(1, 1), x->id);
        EXPECT_EQ(sysmidi_chantoid(35, 1), c->id);
        EXPECT_EQ(sysmidi_idtoname(c->id, 1), gensym("C"));
        EXPECT_EQ(sysmidi_idtooffset(x->id, 1), 16);
        EXPECT_EQ(sysmidi_numdriverports(a->driver, 0), 3);
        EXPECT_EQ(sysmidi_indextodriverport(a->driver, 2, 1), c);

        long abbrev = 0, found = 0;
        // A one-letter name selects by name first; "b" is the second port's letter.
        EXPECT_EQ(sysmidi_parseport(gensym("x"), 1, &abbrev, &found), x->id);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(sysmidi_parseport(gensym("b"), 1, &abbrev, &found), x->id);
        EXPECT_EQ(abbrev, 2);
        EXPECT_EQ(sysmidi_parseport(gensym("q"), 1, &abbrev, &found), a->id);
        EXPECT_EQ(found, 0);

        long count = 0;
        symbol **items = nullptr;
        sysmidi_listportitems(0, x, 1, &count, &items);
        ASSERT_EQ(count, 6);
        std::vector<std::string> names;
        for (long i = 0; i < count; i++)
            names.push_back(items[i]->name);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"-", "All Devices by Channel", "-", "A", "!x", "C"}));
        sysmem_freeptr(items);

        kivtest::ConsoleCapture console;
        sysmidi_listinfo();
        std::vector<std::string> lines = console.texts();
        ASSERT_GE(lines.size(), 8u);
        EXPECT_EQ(lines[0], "input ports");
        EXPECT_EQ(lines[2], " 2 -- x (loopback) b 1 " + std::to_string(x->id) + " 16");
        EXPECT_EQ(lines[4], "output ports");
    });
}

// Runs in a fresh process: it needs the MIDI system's ports, ring and settings
// as start-up left them, which the MIDI object tests change.
TEST(SysMidi, DeletingAPortRemovesItsRecord)
{
    kivtest::in_fresh_process([&] {
        make_ports({"A", "B"});
        send("deleteinport", {SA("A")});
        EXPECT_EQ(sysmidi_numinports(), 1);
        EXPECT_EQ(sysmidi_indextoname(0, 1), gensym("B"));
        EXPECT_EQ(sysmidi_inchans(), 16);
        sysmidi_deleteport(gensym("B"), 0);
        EXPECT_EQ(sysmidi_numoutports(), 1);
    });
}

// Runs in a fresh process: it needs the MIDI system's ports, ring and settings
// as start-up left them, which the MIDI object tests change.
TEST(SysMidiRing, PacketsWrapWholeAtTheLimit)
{
    kivtest::in_fresh_process([&] {
        make_ports({"A"});
        t_sysmidiport *a = sysmidi_indextoport(0, 1);
        t_sysmidi *x = sysmidi_getinstance();
        const unsigned char note[3] = {0x90, 60, 100};
        // "Now" packets of 3 bytes take 20 bytes; 7500 of them end at the limit.
        for (int i = 0; i < 100; i++)
            ASSERT_EQ(sysmidi_enqbigpacket(a, note, 3, 1, 0), 0);
        drain();
        EXPECT_EQ(x->readpos, 2000);
        for (int i = 0; i < 7400; i++)
            ASSERT_EQ(sysmidi_enqbigpacket(a, note, 3, 1, 0), 0) << i;
        EXPECT_EQ(x->writepos, 0);
        // A stamped packet that starts just before the limit runs into the tail.
        drain();
        for (int i = 0; i < 7499; i++)
            ASSERT_EQ(sysmidi_enqbigpacket(a, note, 3, 1, 0), 0);
        drain();
        EXPECT_EQ(x->writepos, 149980);
        unsigned char big[200];
        for (int i = 0; i < 200; i++)
            big[i] = (unsigned char)i;
        ASSERT_EQ(sysmidi_enqbigpacket(a, big, 200, 0, 12.5), 0);
        EXPECT_EQ(x->writepos, 0);
        t_sysmidiport *port = nullptr;
        unsigned char data[SYSMIDI_MAXNOWPACKET];
        double time = 0;
        long size = 0;
        ASSERT_EQ(sysmidi_rcvpacket(&port, data, &time, &size), 0);
        EXPECT_EQ(port, a);
        EXPECT_EQ(size, 200);
        EXPECT_EQ(time, 12.5);
        EXPECT_EQ(memcmp(data, big, 200), 0);
        EXPECT_EQ(x->readpos, 0);
        EXPECT_EQ(sysmidi_rcvpacket(&port, data, &time, &size), -1);
    });
}

TEST(SysMidiRing, RefusesOversizePacketsAndOverrunningWrites)
{
    make_ports({"A"});
    t_sysmidiport *a = sysmidi_indextoport(0, 1);
    std::vector<unsigned char> bytes(SYSMIDI_MAXNOWPACKET + 1, 0x42);
    EXPECT_EQ(sysmidi_enqbigpacket(a, bytes.data(), SYSMIDI_MAXPACKET, 0, 1.0), 0);
    EXPECT_EQ(sysmidi_enqbigpacket(a, bytes.data(), SYSMIDI_MAXPACKET + 1, 0, 1.0), -1);
    EXPECT_EQ(sysmidi_enqbigpacket(a, bytes.data(), SYSMIDI_MAXNOWPACKET, 1, 0), 0);
    EXPECT_EQ(sysmidi_enqbigpacket(a, bytes.data(), SYSMIDI_MAXNOWPACKET + 1, 1, 0), -1);
    drain();

    // With nobody reading, the ring fills and then refuses; what it holds is intact.
    long accepted = 0;
    unsigned char msg[3] = {0xB0, 0, 0};
    for (long i = 0; i < 20000; i++) {
        msg[1] = (unsigned char)(i & 127);
        msg[2] = (unsigned char)((i >> 7) & 127);
        if (sysmidi_enqbigpacket(a, msg, 3, 0, (double)i) != 0)
            break;
        accepted++;
    }
    EXPECT_GT(accepted, 5000);
    EXPECT_LT(accepted, 20000);
    t_sysmidiport *port;
    unsigned char data[SYSMIDI_MAXNOWPACKET];
    double time;
    long size;
    for (long i = 0; i < accepted; i++) {
        ASSERT_EQ(sysmidi_rcvpacket(&port, data, &time, &size), 0) << i;
        ASSERT_EQ(time, (double)i);
        ASSERT_EQ(data[1] | (data[2] << 7), i & 16383);
    }
    EXPECT_EQ(sysmidi_rcvpacket(&port, data, &time, &size), -1);
}

TEST(SysMidiRing, AWriterThreadAndTheReaderAgree)
{
    make_ports({"A"});
    t_sysmidiport *a = sysmidi_indextoport(0, 1);
    constexpr long kCount = 30000;
    std::thread writer([a] {
        unsigned char msg[4];
        for (long i = 0; i < kCount;) {
            memcpy(msg, &i, 4);
            if (sysmidi_enqbigpacket(a, msg, 4, 0, (double)i) == 0)
                i++;
            else
                std::this_thread::yield();
        }
    });
    long next = 0;
    t_sysmidiport *port;
    unsigned char data[SYSMIDI_MAXNOWPACKET];
    double time;
    long size;
    while (next < kCount) {
        if (sysmidi_rcvpacket(&port, data, &time, &size) != 0) {
            std::this_thread::yield();
            continue;
        }
        long value = 0;
        memcpy(&value, data, 4);
        ASSERT_EQ(value, next);
        ASSERT_EQ(size, 4);
        next++;
    }
    writer.join();
}

std::string prefs_file(const char *name)
{
    short prefs = 0;
    preferences_path("", 1, &prefs);
    char folder[4096];
    path_tonativefolder(prefs, folder, sizeof folder);
    return std::string(folder) + "/" + name;
}

// Runs in a fresh process: it needs the MIDI system's ports, ring and settings
// as start-up left them, which the MIDI object tests change.
TEST(SysMidiSettings, WrittenAndReadBack)
{
    kivtest::in_fresh_process([&] {
        make_ports({"A", "B"});
        send("autosetup", {});
        send("portenable", {SA("B"), L(0), L(1)});
        EXPECT_EQ(sysmidi_indextoport(1, 0)->enabled, 0);
        sysmidi_saveprefs();
        std::ifstream in(prefs_file("midi@loopback.txt"));
        std::stringstream text;
        text << in.rdbuf();
        std::string written = text.str();
        EXPECT_NE(written.find("kiv midi driverselect"), std::string::npos);
        EXPECT_NE(written.find("#SM createport innum A;"), std::string::npos);
        EXPECT_NE(written.find("#SM portabbrev outnum B 2;"), std::string::npos);
        EXPECT_NE(written.find("#SM portoffset innum B 16;"), std::string::npos);
        EXPECT_NE(written.find("#SM portenable B 0 1;"), std::string::npos);

        // Change everything, then read the file: the settings come back.
        send("offset", {SA("innum"), L(1), L(0)});
        send("abbrev", {SA("outnum"), L(1), L(7)});
        object *driver = sysmidi_indextoport(0, 1)->driver;
        ASSERT_EQ(sysmidi_readsettings(driver, written.data(), (long)written.size()), 0);
        EXPECT_EQ(sysmidi_indextoport(1, 1)->offset, 16);
        EXPECT_EQ(sysmidi_indextoport(1, 0)->abbrev, 2);
    });
}

// Runs in a fresh process: it needs the MIDI system's ports, ring and settings
// as start-up left them, which the MIDI object tests change.
TEST(SysMidiSettings, ObeyOnlyTheirOwnLines)
{
    kivtest::in_fresh_process([&] {
        make_ports({"A"});
        kivtest::probe_log().clear();
        auto *spy = kivtest::probe_attach(nullptr, 0, "spy");
        gensym("midispy")->thing = (object *)spy;
        const char text[] = "midispy 5;\n#SM revert;\n#SM portoffset innum A 32;\n"
                            "kiv midi portoffset innum A 48;\n#X midispy 3;\n";
        kivtest::ConsoleCapture console;
        ASSERT_EQ(sysmidi_readsettings(nullptr, text, (long)strlen(text)), 0);
        EXPECT_TRUE(kivtest::probe_log().empty());
        EXPECT_FALSE(console.contains("sysmidi: revert"));
        EXPECT_EQ(sysmidi_indextoport(0, 1)->offset, 32);
        gensym("midispy")->thing = nullptr;
        object_free(spy);
    });
}

}  // namespace

namespace {

TEST(SysMidiReceiver, ListsPortsOpensTheSetupWindowAndForwards)
{
    make_ports({"A"});
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    kivtest::ConsoleCapture console;
    object_method_typed(kiv, gensym("midilist"), 0, nullptr, nullptr);
    EXPECT_TRUE(console.contains("input ports"));
    EXPECT_TRUE(console.contains("output ports"));
    object_method_typed(kiv, gensym("midisetup"), 0, nullptr, nullptr);
    EXPECT_FALSE(console.contains("not available")) << "the shell opens the window";
    // "midi" forwards to the MIDI system.
    atom a[1];
    atom_setsym(a, gensym("revert"));
    object_method_typed(kiv, gensym("midi"), 1, a, nullptr);
    EXPECT_TRUE(console.contains("sysmidi: revert"));
}

}  // namespace
