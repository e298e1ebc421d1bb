// The ALSA sequencer driver, where the machine has a sequencer device: it
// is installed, publishes the other clients' ports, and a note sent to the
// kernel's "Midi Through" port comes back in. Without a device the driver
// must stay out of the way, which the other MIDI tests show.

#include "internals/midi_probe.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmidi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

object *alsa_driver()
{
    t_sysmidi *x = sysmidi_getinstance();
    for (long i = 0; x && i < linklist_getsize(x->drivers); i++) {
        auto *d = (t_mididriver *)linklist_getindex(x->drivers, i);
        if (std::string(d->name->name) == "alsa")
            return (object *)d;
    }
    return nullptr;
}

TEST(AlsaSeq, PublishesPortsAndCarriesNotes)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer device (/dev/snd/seq): the ALSA driver is not exercised";
    object *driver = alsa_driver();
    ASSERT_NE(driver, nullptr) << "a sequencer exists, so the ALSA driver must be installed";
    t_sysmidiport *through_in = nullptr, *through_out = nullptr;
    for (long i = 0; t_sysmidiport *p = sysmidi_indextoport(i, 1); i++)
        if (p->driver == driver && std::string(p->name->name).find("Midi Through") == 0)
            through_in = p;
    for (long i = 0; t_sysmidiport *p = sysmidi_indextoport(i, 0); i++)
        if (p->driver == driver && std::string(p->name->name).find("Midi Through") == 0)
            through_out = p;
    if (!through_in || !through_out)
        GTEST_SKIP() << "the sequencer has no Midi Through port (snd-seq-dummy not loaded)";
    sysmidi_openports();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kivtest::probe_log().clear();
    atom a;
    atom_setsym(&a, through_in->name);
    auto *in = (object *)object_new_typed(gensym("box"), gensym("midiin"), 1, &a);
    ASSERT_NE(in, nullptr);
    auto *probe = kivtest::probe_attach(in, 0, "in");
    sysmidi_sendbytes(through_out, 3, 0x90, 60, 100);
    for (int i = 0; i < 100 && kivtest::probe_log().size() < 3; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sysmidi_poll(20);
    }
    EXPECT_EQ(kivtest::probe_log(), (std::vector<std::string>{"in 144", "in 60", "in 100"}));
    object_free(in);
    object_free(probe);
}

}  // namespace
