// The MIDI objects against the loopback driver: input of every kind reaches
// the right objects with the channel arithmetic of ports times 16, the
// output objects send their byte table, and "midiparse" and "midiformat"
// turn bytes into values and back. Objects are made by class name; their
// outlets feed probes.

#include "internals/midi_probe.h"
#include "kiv/atom.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmidi.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kivtest::probe_attach;
using kivtest::probe_log;
using Log = std::vector<std::string>;

using kivtest::L;
using kivtest::SA;

// Fixture that owns what it makes: make() and probe_all() put their objects in made, and TearDown
// frees them. A test sets the ports, makes objects, sends packets with input() and compares the
// shared log through take().
class MidiObjects : public testing::Test
{
protected:
    void SetUp() override { probe_log().clear(); }
    void TearDown() override
    {
        // Frees in the order of creation, so an object goes before the probes on its outlets. A
        // test that frees objects by hand must empty made, or they are freed twice.
        for (object *o : made)
            object_free(o);
    }

    // Replaces the whole port setup. Each name gets both an input and an output port on the
    // loopback driver, and its place in the list is the index that input() takes, so {"A", "B"}
    // makes B port 1.
    void ports(std::vector<const char *> names)
    {
        kivtest::midi_clear_ports();
        for (const char *n : names) {
            std::vector<atom> args = {SA(n), SA("loopback")};
            object_method_typed(sysmidi_getinstance(), gensym("createinport"), 2, args.data(),
                                nullptr);
            object_method_typed(sysmidi_getinstance(), gensym("createoutport"), 2, args.data(),
                                nullptr);
        }
        object_method(sysmidi_getinstance(), gensym("autosetup"));
    }

    // Returns null when the class refuses its arguments. Null is not kept in made, so TearDown can
    // free what is there without a check.
    object *make(const char *cls, std::vector<atom> args = {})
    {
        auto *o =
            (object *)object_new_typed(gensym("box"), gensym(cls), (long)args.size(), args.data());
        if (o)
            made.push_back(o);
        return o;
    }

    // Probes on every outlet, tagged by position from the left.
    void probe_all(object *o, std::vector<const char *> tags)
    {
        for (size_t i = 0; i < tags.size(); i++)
            made.push_back((object *)probe_attach(o, (long)i, tags[i]));
    }

    // Takes the port as an index from 0. The fatal assertion leaves just this helper when it
    // fails; the calling test runs on and then shows a wrong log as well.
    void input(long port, std::vector<int> bytes)
    {
        std::vector<unsigned char> b(bytes.begin(), bytes.end());
        ASSERT_EQ(
            sysmidi_enqbigpacket(sysmidi_indextoport(port, 1), b.data(), (long)b.size(), 1, 0), 0);
        // Polling here, before returning, lets a test call take() directly after input().
        sysmidi_poll(100);
    }

    void call(object *o, const char *selector, long value)
    {
        atom a = L(value);
        object_method_typed(o, gensym(selector), 1, &a, nullptr);
    }

    // Empties the log as it copies it, so each expectation covers just what happened since the
    // last take().
    Log take()
    {
        Log out = probe_log();
        probe_log().clear();
        return out;
    }

    std::vector<object *> made;
};

// With no argument the channel is port times 16, plus the low four bits of the status, plus 1:
// 0x90 on port 1 gives 16 + 0 + 1 = 17. Outlets fire from right to left, so the channel is logged
// first and the pitch last.
TEST_F(MidiObjects, NoteinChannelArithmetic)
{
    ports({"A", "B"});
    object *all = make("notein");
    probe_all(all, {"p", "v", "c"});
    input(1, {0x90, 60, 100});
    EXPECT_EQ(take(), (Log{"c 17", "v 100", "p 60"}));
    input(0, {0x82, 61, 40});  // note-off: velocity 0
    EXPECT_EQ(take(), (Log{"c 3", "v 0", "p 61"}));
    // Left alive, this object would also log the packets of the table below. Clearing made keeps
    // TearDown from freeing it again.
    object_free(all);
    made.clear();

    // A port name alone narrows the input to that port and counts channels from 1 there. Once a
    // channel is given, the channel outlet stays silent. A lone number holds both: 19 is 16 + 3,
    // channel 3 of the second port. 40 lies past the 32 channels of two ports, and that object
    // still hears port 0 and reports the channel, 5 + 1 = 6.
    struct Case {
        std::vector<atom> args;
        long port;
        int status;
        Log expected;
    } cases[] = {
        {{SA("b")}, 1, 0x90, {"c 1", "v 100", "p 60"}}, {{SA("b")}, 0, 0x90, {}},
        {{SA("b"), L(3)}, 1, 0x92, {"v 100", "p 60"}},  {{SA("b"), L(3)}, 1, 0x90, {}},
        {{L(19)}, 1, 0x92, {"v 100", "p 60"}},          {{L(19)}, 0, 0x92, {}},
        {{L(40)}, 0, 0x95, {"c 6", "v 100", "p 60"}},
    };
    for (Case &c : cases) {
        object *o = make("notein", c.args);
        ASSERT_NE(o, nullptr);
        probe_all(o, {"p", "v", "c"});
        input(c.port, {c.status, 60, 100});
        EXPECT_EQ(take(), c.expected) << "case with status " << c.status;
        // Objects of one case must be gone before the next packet, or they would add their own
        // lines to its log.
        for (object *m : made)
            object_free(m);
        made.clear();
    }
}

TEST_F(MidiObjects, EveryInputKindReachesItsObject)
{
    ports({"A", "B"});
    object *bend = make("bendin", {L(1)});
    object *pgm = make("pgmin", {L(1)});
    object *touch = make("touchin", {L(1)});
    object *poly = make("polyin");
    object *ctl7 = make("ctlin", {L(7)});
    object *ctlany = make("ctlin", {L(-1), L(2)});
    probe_all(bend, {"bend"});
    probe_all(pgm, {"pgm"});
    probe_all(touch, {"touch"});
    probe_all(poly, {"poly", "key", "pc"});
    probe_all(ctl7, {"cc7", "cc7chan"});
    probe_all(ctlany, {"ccv", "ccn"});
    // The first data byte, 5, does not show in the result; bendin reports the second one, 64.
    input(0, {0xE0, 5, 64});
    // Programs count from 1 at the outlet, so byte 0 is logged as 1.
    input(0, {0xC0, 0});
    input(0, {0xD0, 33});
    input(0, {0xA0, 60, 30});
    input(0, {0xB0, 7, 99});
    // Nobody reports this one: ctl7 wants controller 7, and ctlany wants channel 2 while status
    // 0xB0 is channel 1.
    input(0, {0xB0, 8, 98});
    input(0, {0xB1, 9, 97});
    EXPECT_EQ(take(), (Log{"bend 64", "pgm 1", "touch 33", "pc 1", "key 60", "poly 30", "cc7chan 1",
                           "cc7 99", "ccn 9", "ccv 97"}));
    // After "set -1", an object made with a controller number reports values only.
    call(ctl7, "set", -1);
    input(0, {0xB0, 8, 98});
    EXPECT_EQ(take(), (Log{"cc7chan 1", "cc7 98"}));
}

TEST_F(MidiObjects, CtlinNumberForms)
{
    ports({"A"});
    object *zero = make("ctlin", {L(128)});  // the same as 0: controller 0 only
    probe_all(zero, {"v", "c"});
    input(0, {0xB0, 0, 5});
    // Must leave no trace. If 128 meant any controller, a second pair of lines would follow.
    input(0, {0xB0, 1, 6});
    EXPECT_EQ(take(), (Log{"c 1", "v 5"}));
}

// For midiin the number is a port index from 0, so 1 is port B, and without a number it hears the
// first port. The clock byte 248 reaches rtin but not midiin.
TEST_F(MidiObjects, RawInputObjects)
{
    ports({"A", "B"});
    object *raw = make("midiin");
    object *sysex = make("sysexin");
    object *rt = make("rtin");
    object *rawb = make("midiin", {L(1)});
    probe_all(raw, {"raw"});
    probe_all(sysex, {"sx"});
    probe_all(rt, {"rt"});
    probe_all(rawb, {"rawb"});
    input(0, {0xF0, 1, 2});
    // This packet starts with a data byte. It still reaches sysexin, because the message begun by
    // 240 in the packet before stays open until 247.
    input(0, {3, 0xF7});
    input(0, {248});
    input(0, {0x90, 60, 1});
    input(1, {0x80, 1, 2});
    EXPECT_EQ(take(), (Log{"raw 240", "raw 1", "raw 2", "sx 240", "sx 1", "sx 2", "raw 3",
                           "raw 247", "sx 3", "sx 247", "rt 248", "raw 144", "raw 60", "raw 1",
                           "rawb 128", "rawb 1", "rawb 2"}));
}

// Sent bytes come back on the input port of the same name, where a midiin per port logs them. The
// tag thus shows the port: noteout with 20 lands on b with status 144 + 3 = 147, channel 4.
TEST_F(MidiObjects, OutputObjectsSendTheirByteTable)
{
    ports({"A", "B"});
    object *tap = make("midiin");
    object *tapb = make("midiin", {L(1)});
    probe_all(tap, {"a"});
    probe_all(tapb, {"b"});
    // The inlets are set first because the int is what sends the message. Unset values show their
    // defaults: velocity 0, controller 1, channel 1. Data above 127 is cut to 127. pgmout sends
    // its value less 1 but not below 0, so 1 and 0 both give byte 0, and 128 gives 127.
    struct Case {
        const char *cls;
        std::vector<atom> args;
        std::vector<std::pair<const char *, long>> inlets;
        long value;
        Log expected;
    } cases[] = {
        {"noteout", {}, {}, 60, {"a 144", "a 60", "a 0"}},
        {"noteout", {}, {{"in1", 100}, {"in2", 2}}, 60, {"a 145", "a 60", "a 100"}},
        {"noteout", {L(20)}, {}, 60, {"b 147", "b 60", "b 0"}},
        {"polyout", {}, {{"in1", 61}}, 30, {"a 160", "a 61", "a 30"}},
        {"ctlout", {}, {}, 5, {"a 176", "a 1", "a 5"}},
        {"ctlout", {L(7), L(3)}, {}, 200, {"a 178", "a 7", "a 127"}},
        {"bendout", {}, {}, 64, {"a 224", "a 0", "a 64"}},
        {"touchout", {}, {{"in1", 16}}, 9, {"a 223", "a 9"}},
        {"pgmout", {}, {}, 1, {"a 192", "a 0"}},
        {"pgmout", {}, {}, 0, {"a 192", "a 0"}},
        {"pgmout", {SA("b")}, {}, 128, {"b 192", "b 127"}},
    };
    for (Case &c : cases) {
        object *o = make(c.cls, c.args);
        ASSERT_NE(o, nullptr) << c.cls;
        for (auto &[sel, v] : c.inlets)
            call(o, sel, v);
        call(o, "int", c.value);
        sysmidi_poll(100);
        EXPECT_EQ(take(), c.expected) << c.cls << " " << c.value;
    }
}

// One port has 16 channels, so 20 becomes 16 and the status is 144 + 15 = 159. With two ports the
// same argument reaches channel 4 of the second.
TEST_F(MidiObjects, OutputChannelIsClampedToThePorts)
{
    ports({"A"});
    object *tap = make("midiin");
    probe_all(tap, {"a"});
    object *o = make("noteout", {L(20)});
    call(o, "float", 60.9);
    sysmidi_poll(100);
    EXPECT_EQ(take(), (Log{"a 159", "a 60", "a 0"}));
}

// The symbol inside the list is skipped and the numbers around it still go out. The last 60 passes
// alone, as midiout does not wait for a whole message.
TEST_F(MidiObjects, MidioutSendsSingleBytes)
{
    ports({"A"});
    object *tap = make("midiin");
    probe_all(tap, {"a"});
    object *out = make("midiout");
    std::vector<atom> list = {L(144), SA("x"), L(60), L(100)};
    object_method_typed(out, gensym("list"), (long)list.size(), list.data(), nullptr);
    call(out, "float", 60.9);
    sysmidi_poll(100);
    EXPECT_EQ(take(), (Log{"a 144", "a 60", "a 100", "a 60"}));
}

// The pair 64, 0 has no status of its own and uses 144 again. Unlike pgmin, the program comes out
// as the raw byte 5. The 248 breaks off the controller message begun by 176 and 7, so 9, 10 and 11
// produce nothing.
TEST_F(MidiObjects, MidiparseRunningStatusAndBend)
{
    object *p = make("midiparse");
    probe_all(p, {"note", "poly", "cc", "pgm", "touch", "bend", "ch"});
    for (int b : {144, 60, 100, 64, 0, 0xC3, 5, 224, 5, 64, 176, 7, 248, 9, 10, 11})
        call(p, "int", b);
    EXPECT_EQ(take(), (Log{"ch 1", "note list 60 100", "ch 1", "note list 64 0", "ch 4", "pgm 5",
                           "ch 1", "bend 64"}));
    // After the bang a lone data byte has no status to belong to, so the log stays empty.
    call(p, "bang", 0);
    call(p, "int", 60);
    EXPECT_TRUE(take().empty());
}

// The channel wraps within 16 instead of choosing a port: (17 - 1) & 15 is 0, giving status 144.
// The fraction of velocity 100.7 is dropped.
TEST_F(MidiObjects, MidiformatBytes)
{
    object *f = make("midiformat", {L(17)});
    probe_all(f, {"o"});
    std::vector<atom> note = {L(60), atom{}};
    atom_setfloat(&note[1], 100.7);
    object_method_typed(f, gensym("in1"), 2, note.data(), nullptr);
    EXPECT_EQ(take(), (Log{"o 144", "o 60", "o 100"}));
    // Above 64 the first data byte is twice the distance from 64: 66 gives 4 and 127 gives 126, so
    // the top value nearly fills both bytes. The centre, 64, gives 0.
    struct Case {
        long value;
        Log expected;
    } bends[] = {{64, {"o 224", "o 0", "o 64"}},
                 {127, {"o 224", "o 126", "o 127"}},
                 {66, {"o 224", "o 4", "o 66"}}};
    for (Case &c : bends) {
        call(f, "in6", c.value);
        EXPECT_EQ(take(), c.expected);
    }
    // Channel 0 wraps to the last one, (0 - 1) & 15 = 15, so the program status is 192 + 15 = 207.
    // The program itself goes out unchanged, not less 1 as in pgmout.
    call(f, "in7", 0);
    call(f, "in4", 3);
    EXPECT_EQ(take(), (Log{"o 207", "o 3"}));
    call(f, "in7", 17);
    call(f, "in5", 9);
    EXPECT_EQ(take(), (Log{"o 208", "o 9"}));
}

// A float is not taken for a port or channel: creation fails with null and a console message. The
// assist calls pass plain integers as pointers, the second being the inlet's index from 0.
TEST_F(MidiObjects, BadArgumentsAndAssistance)
{
    kivtest::ConsoleCapture console;
    std::vector<atom> args = {atom{}};
    atom_setfloat(&args[0], 1.5);
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("notein"), 1, args.data()), nullptr);
    EXPECT_TRUE(console.contains("notein: bad argument"));

    object *o = make("ctlout");
    char text[512] = "";
    object_method(o, gensym("assist"), nullptr, (void *)1, (void *)1, text);
    EXPECT_STREQ(text, " Controller Number");
    object *in = make("notein");
    object_method(in, gensym("assist"), nullptr, (void *)1, (void *)0, text);
    EXPECT_STREQ(text, " port Message Sets MIDI Input Port/Device");
}

// The port is deleted while the object that chose it is alive. Had the object kept its old choice,
// the packet on A would log nothing.
TEST_F(MidiObjects, DeletedPortsAreLetGo)
{
    ports({"A", "B"});
    object *in = make("notein", {SA("b")});
    probe_all(in, {"p", "v", "c"});
    std::vector<atom> name = {SA("B")};
    object_method_typed(sysmidi_getinstance(), gensym("deleteinport"), 1, name.data(), nullptr);
    // The object now listens to the first port.
    input(0, {0x90, 1, 2});
    EXPECT_EQ(take(), (Log{"c 1", "v 2", "p 1"}));
}

}  // namespace

namespace {

// Note and bend messages need two data bytes, and these packets hold one. The parsed objects stay
// silent, while midiin passes on the bytes as they come.
TEST_F(MidiObjects, ShortPacketsReachNobodyButRawInput)
{
    ports({"A"});
    object *note = make("notein");
    object *bend = make("bendin");
    object *raw = make("midiin");
    probe_all(note, {"p", "v", "c"});
    probe_all(bend, {"b", "bc"});
    probe_all(raw, {"raw"});
    input(0, {0x90, 60});
    input(0, {0xE0, 5});
    EXPECT_EQ(take(), (Log{"raw 144", "raw 60", "raw 224", "raw 5"}));
}

// Needs no ports, so it does without the fixture. It checks names and not presence: a list without
// one of the two drivers also passes.
TEST(MidiDrivers, ComeOnlyFromTheProgramsDriverFolder)
{
    t_sysmidi *x = sysmidi_getinstance();
    ASSERT_NE(x, nullptr);
    for (long i = 0; i < linklist_getsize(x->drivers); i++) {
        auto *d = (t_mididriver *)linklist_getindex(x->drivers, i);
        std::string name = d->name->name;
        EXPECT_TRUE(name == "loopback" || name == "alsa") << name;
    }
}

}  // namespace
