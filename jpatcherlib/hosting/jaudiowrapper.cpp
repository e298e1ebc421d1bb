// The audio device wrapper: "jaw_typelist" names the toolkit's device types
// and "jaudiowrapper" is one device of one type, which the audio extension
// lists, opens, starts and stops through object_method, and whose audio
// callback it receives as a plain function. One device manager makes the
// types once, at class registration; the types and their names live until
// the program quits. Every operation runs on the main thread; the callback
// adapter runs on the device's threads and reads only the two callback
// fields, atomically.

#include "jpatcherlib/hosting/jaudiowrapper.h"

#include "jpatcherlib/hosting/DummyAudioDevice.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hosting.h"
#include "kiv/legacy.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <set>

// Hands the device's callbacks to the functions the extension installed.
class WrapperCallback : public juce::AudioIODeviceCallback, public juce::AudioIODeviceType::Listener
{
public:
    explicit WrapperCallback(t_jaudiowrapper *w) : wrapper(w) {}

    void audioDeviceIOCallbackWithContext(const float *const *inputs, int numInputs,
                                          float *const *outputs, int numOutputs, int numFrames,
                                          const juce::AudioIODeviceCallbackContext &) override
    {
        if (method io = load(wrapper->iocallback))
            as_fn<jaudiowrapper_iofunction>(io)(wrapper->owner, inputs, numInputs, outputs,
                                                numOutputs, numFrames);
    }

    void audioDeviceAboutToStart(juce::AudioIODevice *) override {}
    void audioDeviceStopped() override {}

    void audioDeviceListChanged() override
    {
        if (method hardware = load(wrapper->hardwarecallback))
            as_fn<jaudiowrapper_hardwarefunction>(hardware)(wrapper->owner);
    }

    static method load(method &field)
    {
        return std::atomic_ref<method>(field).load(std::memory_order_acquire);
    }

    static void store(method &field, method value)
    {
        std::atomic_ref<method>(field).store(value, std::memory_order_release);
    }

private:
    t_jaudiowrapper *const wrapper;
};

namespace {

kivclass *g_typelist_class = nullptr;
kivclass *g_wrapper_class = nullptr;

// Kept for the life of the program: the manager only makes the types, and
// the type names array is handed out to every caller of "gettypes".
juce::AudioDeviceManager *g_manager = nullptr;
// The wrappers alive: their devices read their types' settings and counts.
std::set<t_jaudiowrapper *> *g_wrappers = nullptr;
juce::OwnedArray<juce::AudioIODeviceType> *g_types = nullptr;
symbol **g_typenames = nullptr;
long g_typecount = 0;

void remember_typename(juce::AudioIODeviceType *type)
{
    auto **names = (symbol **)sysmem_newptr((t_ptr_size)(g_typecount + 1) * 8);
    if (!names)
        return;
    if (g_typenames)
        std::copy(g_typenames, g_typenames + g_typecount, names);
    sysmem_freeptr(g_typenames);
    g_typenames = names;
    g_typenames[g_typecount++] = gensym(type->getTypeName().toRawUTF8());
}

// Deletes the wrapper's device, which stops and closes itself (its thread
// joined, so no callback is under way after), and its callback.
void release_device(t_jaudiowrapper *x)
{
    delete x->device;
    x->device = nullptr;
    if (x->callback) {
        x->type->removeListener(x->callback);
        delete x->callback;
        x->callback = nullptr;
    }
}

// At quit: the types end with the program, and the toolkit counts the
// manager as leaked unless it is deleted too. A wrapper whose owner still
// holds it (a patcher kept for the run) loses its device first, since the
// device's thread reads its type.
void *release_types(void *)
{
    for (t_jaudiowrapper *x : *g_wrappers) {
        release_device(x);
        x->type = nullptr;
    }
    delete g_wrappers;
    g_wrappers = nullptr;
    delete g_types;
    g_types = nullptr;
    delete g_manager;
    g_manager = nullptr;
    return nullptr;
}

void jaudiowrapper_setup()
{
    g_manager = new juce::AudioDeviceManager();
    g_types = new juce::OwnedArray<juce::AudioIODeviceType>();
    g_wrappers = new std::set<t_jaudiowrapper *>;
    g_manager->createAudioDeviceTypes(*g_types);
    // Last, so a real type is always preferred when it has a device.
    g_types->add(new DummyAudioIODeviceType());
    for (auto *type : *g_types)
        remember_typename(type);
    quittask_install(as_method(release_types), nullptr);
}

// The device types are made on the first need of one, not with the classes:
// making them loads the sound system's library, which a run that opens no
// audio device never needs.
void ensure_types()
{
    static std::once_flag once;
    std::call_once(once, jaudiowrapper_setup);
}

juce::AudioIODeviceType *type_at(long index) { return (*g_types)[(int)index]; }

// One symbol per text, in the list's order: a new array the caller frees
// (null for no texts, as the allocator answers for 0 bytes).
void jaudiowrapper_stringarraytosymbols(const juce::StringArray &texts, symbol ***names,
                                        long *count)
{
    auto **out = (symbol **)sysmem_newptr((t_ptr_size)texts.size() * 8);
    if (!out && texts.size() > 0)
        return;
    for (int i = 0; i < texts.size(); ++i)
        out[i] = gensym(texts[i].toRawUTF8());
    *names = out;
    *count = texts.size();
}

juce::AudioIODevice *create_default_device(juce::AudioIODeviceType *type)
{
    type->scanForDevices();
    juce::StringArray inputs = type->getDeviceNames(true);
    juce::StringArray outputs = type->getDeviceNames(false);
    return type->createDevice(outputs[type->getDefaultDeviceIndex(false)],
                              inputs[type->getDefaultDeviceIndex(true)]);
}

// The first type that makes its default device, so a machine without sound
// hardware gets the dummy; the first type, without a device, when none does.
juce::AudioIODeviceType *first_working_type(juce::AudioIODevice **device)
{
    for (auto *type : *g_types) {
        if (type && (*device = create_default_device(type)))
            return type;
    }
    return type_at(0);
}

void *jaw_typelist_new() { return object_alloc(g_typelist_class); }

void jaw_typelist_gettypes(object *, symbol ***types, long *count)
{
    ensure_types();
    *types = g_typenames;
    *count = g_typecount;
}

void *jaudiowrapper_new(void *owner, symbol *name)
{
    if (!name)
        name = _sym_nothing;
    ensure_types();
    juce::AudioIODeviceType *type = nullptr;
    juce::AudioIODevice *device = nullptr;
    if (name == _sym_nothing) {
        type = first_working_type(&device);
    } else {
        if ((type = jaudiowrapper_findtype(name)))
            device = create_default_device(type);
    }
    if (!type) {
        error("unknown audio device type %s", name->name);
        delete device;
        return nullptr;
    }
    auto *x = (t_jaudiowrapper *)object_alloc(g_wrapper_class);
    if (!x) {
        delete device;
        return nullptr;
    }
    x->owner = owner;
    x->type = type;
    x->device = device;
    x->callback = new WrapperCallback(x);
    type->addListener(x->callback);
    g_wrappers->insert(x);
    return x;
}

void jaudiowrapper_free(t_jaudiowrapper *x)
{
    if (g_wrappers)
        g_wrappers->erase(x);
    release_device(x);
}

void jaudiowrapper_createdevice(t_jaudiowrapper *x, symbol *input, symbol *output)
{
    delete x->device;
    x->device = nullptr;
    if (!input)
        input = _sym_nothing;
    if (!output)
        output = _sym_nothing;
    cpost("jaudiowrapper_createdevice %s %s\n", input->name, output->name);
    x->inputname = input;
    x->outputname = output;
    if (!x->type)
        return;  // quitting took the types
    x->device = x->type->createDevice(juce::String::fromUTF8(output->name),
                                      juce::String::fromUTF8(input->name));
}

juce::BigInteger first_channels(int count)
{
    juce::BigInteger mask;
    mask.setRange(0, count, true);
    return mask;
}

// Whether the device is open after the call. A failed open says why in the
// console, since the extension's calls have no answer to carry it.
bool jaudiowrapper_open(t_jaudiowrapper *x)
{
    juce::AudioIODevice *device = x->device;
    if (device->isOpen())
        return true;
    const auto size = (int)std::clamp<int64_t>(x->vectorsize, INT_MIN, INT_MAX);
    juce::String problem =
        device->open(first_channels(device->getInputChannelNames().size()),
                     first_channels(device->getOutputChannelNames().size()), x->samplerate, size);
    if (problem.isEmpty())
        return true;
    object_error((object *)x, "%s", problem.toRawUTF8());
    return false;
}

void jaudiowrapper_start(t_jaudiowrapper *x)
{
    if (x->device && jaudiowrapper_open(x))
        x->device->start(x->callback);
}

void jaudiowrapper_stop(t_jaudiowrapper *x)
{
    if (x->device)
        x->device->stop();
}

// A new rate or size reaches a device that is open at once; a closed one
// takes it at its next start.
void jaudiowrapper_reopen(t_jaudiowrapper *x)
{
    juce::AudioIODevice *device = x->device;
    if (!device->isOpen())
        return;
    const bool playing = device->isPlaying();
    if (playing)
        device->stop();
    device->close();
    if (jaudiowrapper_open(x) && playing)
        device->start(x->callback);
}

void jaudiowrapper_setsamplerate(t_jaudiowrapper *x, long rate)
{
    if ((double)rate == x->samplerate)
        return;
    x->samplerate = (double)rate;
    if (x->device)
        jaudiowrapper_reopen(x);
}

void jaudiowrapper_setvectorsize(t_jaudiowrapper *x, long size)
{
    if (size == x->vectorsize)
        return;
    x->vectorsize = size;
    if (x->device)
        jaudiowrapper_reopen(x);
}

void jaudiowrapper_setiocallback(t_jaudiowrapper *x, method fn)
{
    WrapperCallback::store(x->iocallback, fn);
}

void jaudiowrapper_sethardwarecallback(t_jaudiowrapper *x, method fn)
{
    WrapperCallback::store(x->hardwarecallback, fn);
}

void jaudiowrapper_getsamplerates(t_jaudiowrapper *x, double **rates, long *count)
{
    if (!x->device)
        return;
    juce::Array<double> available = x->device->getAvailableSampleRates();
    auto *out = (double *)sysmem_newptr((t_ptr_size)available.size() * 8);
    if (!out && available.size() > 0)
        return;
    std::copy(available.begin(), available.end(), out);
    *rates = out;
    *count = available.size();
}

void jaudiowrapper_getvectorsizes(t_jaudiowrapper *x, int64_t **sizes, long *count)
{
    if (!x->device)
        return;
    juce::Array<int> available = x->device->getAvailableBufferSizes();
    auto *out = (int64_t *)sysmem_newptr((t_ptr_size)available.size() * 8);
    if (!out && available.size() > 0)
        return;
    std::copy(available.begin(), available.end(), out);
    *sizes = out;
    *count = available.size();
}

void jaudiowrapper_getdevicenames(t_jaudiowrapper *x, long output, symbol ***names, long *count)
{
    if (!x->type)
        return;
    x->type->scanForDevices();
    jaudiowrapper_stringarraytosymbols(x->type->getDeviceNames(output == 0), names, count);
}

void jaudiowrapper_getnuminputchannels(t_jaudiowrapper *x, long *count)
{
    if (x->device)
        *count = x->device->getInputChannelNames().size();
}

void jaudiowrapper_getnumoutputchannels(t_jaudiowrapper *x, long *count)
{
    if (x->device)
        *count = x->device->getOutputChannelNames().size();
}

void jaudiowrapper_getinputchannelnames(t_jaudiowrapper *x, symbol ***names, long *count)
{
    if (x->device)
        jaudiowrapper_stringarraytosymbols(x->device->getInputChannelNames(), names, count);
}

void jaudiowrapper_getoutputchannelnames(t_jaudiowrapper *x, symbol ***names, long *count)
{
    if (x->device)
        jaudiowrapper_stringarraytosymbols(x->device->getOutputChannelNames(), names, count);
}

long jaudiowrapper_getdefaultdeviceindex(t_jaudiowrapper *x, long output, long *index)
{
    if (!x->type)
        return *index;
    *index = x->type->getDefaultDeviceIndex(output == 0);
    return *index;
}

long current_index(t_jaudiowrapper *x, symbol *name, bool input)
{
    if (!x->device || !name)
        return 0;
    x->type->scanForDevices();
    return std::max(0, x->type->getDeviceNames(input).indexOf(juce::String::fromUTF8(name->name)));
}

void jaudiowrapper_getcurrentinputdeviceindex(t_jaudiowrapper *x, long *index)
{
    *index = current_index(x, x->inputname, true);
}

void jaudiowrapper_getcurrentoutputdeviceindex(t_jaudiowrapper *x, long *index)
{
    *index = current_index(x, x->outputname, false);
}

void jaudiowrapper_getdefaultvectorsize(t_jaudiowrapper *x, long *size)
{
    if (x->device)
        *size = x->device->getDefaultBufferSize();
}

// 44100 Hz when the device offers it exactly, else its first rate; a device
// that offers none leaves the answer as it was.
void jaudiowrapper_getdefaultsamplerate(t_jaudiowrapper *x, double *rate)
{
    if (!x->device)
        return;
    juce::Array<double> available = x->device->getAvailableSampleRates();
    if (available.isEmpty())
        return;
    *rate = available.contains(44100.0) ? 44100.0 : available[0];
}

void make_classes()
{
    kivclass *c =
        class_new("jaw_typelist", as_method(jaw_typelist_new), nullptr, sizeof(object), nullptr, 0);
    class_addmethod(c, as_method(jaw_typelist_gettypes), "gettypes", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_typelist_class = c;

    c = class_new("jaudiowrapper", as_method(jaudiowrapper_new), as_method(jaudiowrapper_free),
                  sizeof(t_jaudiowrapper), nullptr, ATOM_CANT, 0);
    const class_methodentry messages[] = {
        {"getsamplerates", as_method(jaudiowrapper_getsamplerates), ATOM_CANT},
        {"getvectorsizes", as_method(jaudiowrapper_getvectorsizes), ATOM_CANT},
        {"getdevicenames", as_method(jaudiowrapper_getdevicenames), ATOM_CANT},
        {"getnuminputchannels", as_method(jaudiowrapper_getnuminputchannels), ATOM_CANT},
        {"getnumoutputchannels", as_method(jaudiowrapper_getnumoutputchannels), ATOM_CANT},
        {"getinputchannelnames", as_method(jaudiowrapper_getinputchannelnames), ATOM_CANT},
        {"getoutputchannelnames", as_method(jaudiowrapper_getoutputchannelnames), ATOM_CANT},
        {"getdefaultdeviceindex", as_method(jaudiowrapper_getdefaultdeviceindex), ATOM_CANT},
        {"getcurrentinputdeviceindex", as_method(jaudiowrapper_getcurrentinputdeviceindex),
         ATOM_CANT},
        {"getcurrentoutputdeviceindex", as_method(jaudiowrapper_getcurrentoutputdeviceindex),
         ATOM_CANT},
        {"getdefaultvectorsize", as_method(jaudiowrapper_getdefaultvectorsize), ATOM_CANT},
        {"getdefaultsamplerate", as_method(jaudiowrapper_getdefaultsamplerate), ATOM_CANT},
        {"setsamplerate", as_method(jaudiowrapper_setsamplerate), ATOM_CANT},
        {"setvectorsize", as_method(jaudiowrapper_setvectorsize), ATOM_CANT},
        {"createdevice", as_method(jaudiowrapper_createdevice), ATOM_CANT},
        {"setiocallback", as_method(jaudiowrapper_setiocallback), ATOM_CANT},
        {"sethardwarecallback", as_method(jaudiowrapper_sethardwarecallback), ATOM_CANT},
        {"start", as_method(jaudiowrapper_start), ATOM_CANT},
        {"stop", as_method(jaudiowrapper_stop), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_wrapper_class = c;
}

}  // namespace

KIV_EXPORT void jaudiowrapper_initclass(void)
{
    if (g_wrapper_class)
        return;
    make_classes();
}

bool jaudiowrapper_addtype(std::unique_ptr<juce::AudioIODeviceType> type)
{
    ensure_types();
    if (!type || !g_types || jaudiowrapper_findtype(gensym(type->getTypeName().toRawUTF8())))
        return false;
    g_types->add(type.release());
    remember_typename(g_types->getLast());
    return true;
}

juce::AudioIODeviceType *jaudiowrapper_findtype(symbol *name)
{
    ensure_types();
    for (long i = 0; i < g_typecount; ++i) {
        if (g_typenames[i] == name)
            return type_at(i);
    }
    return nullptr;
}
