// The audio device wrapper's probes (see probes.h): dummy types of other
// shapes in the shared type list, and what their devices did, so a test can
// tell an open, a start or a callback reached the device.

#include "tests/probes/probes.h"

#include "jpatcherlib/hosting/DummyAudioDevice.h"
#include "jpatcherlib/hosting/jaudiowrapper.h"

#include "kiv/symbol.h"

#include <cstring>

namespace {

// Gives null for a null name, for a name that finds no type, and for a type of another class, so
// callers need a single null test.
DummyAudioIODeviceType *dummy_type(const char *name)
{
    return name ? dynamic_cast<DummyAudioIODeviceType *>(jaudiowrapper_findtype(gensym(name)))
                : nullptr;
}

}  // namespace

// Returns 0 when the type was added and -1 otherwise. The rates are copied into the settings, and
// with a count of 0 the pointer is not read.
long dummyaudio_addtype(const char *name, long devices, long inputs, long outputs,
                        const double *rates, long count)
{
    if (!name)
        return -1;
    DummyAudioSettings settings;
    settings.typeName = name;
    // The list is emptied first so that it holds just the devices asked for: 2 gives "Device 1"
    // and "Device 2", and 0 gives a type without devices.
    settings.deviceNames.clear();
    for (long i = 1; i <= devices; ++i)
        settings.deviceNames.add("Device " + juce::String(i));
    settings.numInputs = (int)inputs;
    settings.numOutputs = (int)outputs;
    settings.sampleRates.clear();
    for (long i = 0; i < count; ++i)
        settings.sampleRates.add(rates[i]);
    return jaudiowrapper_addtype(std::make_unique<DummyAudioIODeviceType>(settings)) ? 0 : -1;
}

long dummyaudio_count(const char *type, const char *what)
{
    DummyAudioIODeviceType *t = dummy_type(type);
    if (!t || !what)
        return -1;
    const DummyAudioCounts &c = t->getCounts();
    // The rows refer to the live counters, because atomics cannot be copied. Only the matching one
    // is loaded, so the others may go on changing meanwhile.
    const struct {
        const char *word;
        const std::atomic<int64_t> &count;
    } rows[] = {
        {"scans", c.scans},           {"opens", c.opens}, {"closes", c.closes},
        {"starts", c.starts},         {"stops", c.stops}, {"callbacks", c.callbacks},
        {"audible", c.audibleBlocks},
    };
    for (const auto &row : rows) {
        if (!std::strcmp(row.word, what))
            return (long)row.count.load();
    }
    return -1;
}

long dummyaudio_announcechange(const char *type)
{
    DummyAudioIODeviceType *t = dummy_type(type);
    if (!t)
        return -1;
    t->announceDeviceListChange();
    return 0;
}

// The cast is unchecked, so the object must be an audio wrapper. Null means no wrapper or a
// wrapper without a type.
symbol *jaudiowrapper_typeprobe(object *wrapper)
{
    auto *x = (t_jaudiowrapper *)wrapper;
    return x && x->type ? gensym(x->type->getTypeName().toRawUTF8()) : nullptr;
}
