// The plug-in wrapper's presets and state blobs: the preset-format table that
// says which files a format saves its banks and programs in, preset files in
// a folder the caller names, the text blob the audio extension stores, and
// the user presets an instance keeps itself. A state's bytes come from the
// toolkit's instance; bytes going back to a VST instance are checked whole
// first (pluginhosting/vstblob.h), as the toolkit's VST reader trusts the
// counts inside them. Main thread.

#include "jpatcherlib/hosting/jpluginwrapper.h"

#include "pluginhosting/HostedProcessor.h"
#include "pluginhosting/blobtext.h"
#include "pluginhosting/vstblob.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <climits>
#include <cstring>
#include <vector>

// One format's preset files; made once at class set-up and never freed.
struct t_jpluginwrapper_presetformat {
    char hasbank;   // 1 when banks have files of their own
    char flags[2];  // kept as the format's record has them; never read
    symbol *bankextension;
    symbol *programextension;
    uint32_t banktype;
    uint32_t programtype;
};

namespace {

struct PresetFormatRow {
    const char *format;  // the exact key; the format manager's name is matched ignoring case
    char hasbank;
    char flags[2];
    const char *bankextension;
    const char *programextension;
    uint32_t banktype;
    uint32_t programtype;
};

// No format of this platform is called "AudioUnit", so its row is never
// stored; it stays for the day one is.
const PresetFormatRow kPresetFormats[] = {
    {"VST", 1, {0, 0}, "fxb", "fxp", 0x41467842 /* AFxB */, 0x41467850 /* AFxP */},
    {"AudioUnit", 0, {1, 1}, "", "aupreset", 0, 0x41557073 /* AUps */},
};

t_hashtab *g_presetformats = nullptr;

kiv::HostedProcessor *hosted_of(t_jpluginwrapper *x) { return x->instance.load(); }

bool is_vst(t_jpluginwrapper *x) { return x->format && x->format->getName() == "VST"; }

// Hands bytes back to the instance, after the VST check: null when they went
// in, else why not.
const char *set_state(t_jpluginwrapper *x, long bank, const void *data, size_t size)
{
    juce::AudioPluginInstance &p = hosted_of(x)->getInstance();
    if (size > INT_MAX)
        return "larger than a state can be";
    if (is_vst(x)) {
        const t_vstblob_target target = {p.getParameters().size(), p.getCurrentProgram()};
        const char *why = nullptr;
        if (vstblob_check(data, size, target, &why) == VSTBLOB_REFUSED)
            return why;
    }
    if (bank)
        p.setStateInformation(data, (int)size);
    else
        p.setCurrentProgramStateInformation(data, (int)size);
    return nullptr;
}

// The whole file, or false when it cannot be read whole.
bool read_file(t_filehandle fh, std::vector<unsigned char> &bytes)
{
    uint64_t length = 0;
    if (sysfile_geteof(fh, &length) != 0 || length > INT_MAX)
        return false;
    bytes.resize((size_t)length);
    uint64_t done = 0;
    while (done < length) {
        uint64_t count = length - done;
        if (sysfile_read(fh, &count, bytes.data() + done) != 0 || count == 0)
            return false;
        done += count;
    }
    return true;
}

}  // namespace

void jpluginwrapper_initpresetformatinfo(void)
{
    if (g_presetformats)
        return;
    g_presetformats = hashtab_new(0);
    juce::AudioPluginFormatManager &manager = jpluginwrapper_formatmanager();
    for (int i = 0; i < manager.getNumFormats(); i++) {
        const juce::String name = manager.getFormat(i)->getName();
        for (const PresetFormatRow &row : kPresetFormats) {
            if (!name.equalsIgnoreCase(row.format))
                continue;
            auto *record = new t_jpluginwrapper_presetformat{row.hasbank,
                                                             {row.flags[0], row.flags[1]},
                                                             gensym(row.bankextension),
                                                             gensym(row.programextension),
                                                             row.banktype,
                                                             row.programtype};
            hashtab_storeflags(g_presetformats, gensym(row.format), (object *)record, 2);
        }
    }
}

t_jpluginwrapper_presetformat *jpluginwrapper_presetformat_find(symbol *formatname)
{
    object *record = nullptr;
    if (!g_presetformats || !formatname ||
        hashtab_lookup(g_presetformats, formatname, &record) != 0)
        return nullptr;
    return (t_jpluginwrapper_presetformat *)record;
}

void jpluginwrapper_presetfiletypes(t_jpluginwrapper *x, uint32_t *types, symbol **extensions,
                                    short *count)
{
    const t_jpluginwrapper_presetformat *f = x->presetformat;
    *count = 0;
    if (!f)
        return;
    types[0] = f->programtype;
    extensions[0] = f->programextension;
    *count = 1;
    if (f->hasbank) {
        types[1] = f->banktype;
        extensions[1] = f->bankextension;
        *count = 2;
    }
}

void jpluginwrapper_loadpresetfile(t_jpluginwrapper *x, const char *name, short path, long bank)
{
    kiv::HostedProcessor *hosted = hosted_of(x);
    if (!hosted || !name)
        return;
    if (hosted->canSaveUserPresets()) {
        hosted->loadUserPreset(juce::String(juce::CharPointer_UTF8(name)));
        return;
    }
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM) != 0)
        return;
    std::vector<unsigned char> bytes;
    // Bytes the file did not give must not reach the plug-in as its state.
    const bool whole = read_file(fh, bytes);
    sysfile_close(fh);
    if (!whole) {
        object_error((object *)x, str_tr("%s: the preset file could not be read whole"), name);
        return;
    }
    if (const char *why = set_state(x, bank, bytes.data(), bytes.size()))
        object_error((object *)x, str_tr("%s: not a preset of this plug-in: %s"), name, why);
}

void jpluginwrapper_savepresetfile(t_jpluginwrapper *x, const char *name, short path, long bank)
{
    kiv::HostedProcessor *hosted = hosted_of(x);
    if (!hosted || !name)
        return;
    if (hosted->canSaveUserPresets()) {
        hosted->saveUserPreset(juce::String(juce::CharPointer_UTF8(name)), true);
        return;
    }
    juce::MemoryBlock block;
    hosted->stateAsSet(bank != 0, block);
    if (block.getSize() == 0)
        return;
    const t_jpluginwrapper_presetformat *f = x->presetformat;
    const uint32_t type = !f ? 0 : bank ? f->banktype : f->programtype;
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, path, type, &fh) != 0)
        return;
    uint64_t count = block.getSize();
    const bool written =
        sysfile_write(fh, &count, block.getData()) == 0 && count == block.getSize();
    sysfile_close(fh);
    if (!written)
        object_error((object *)x, str_tr("%s: the preset file could not be written whole"), name);
}

void jpluginwrapper_getpresetblobbase64(t_jpluginwrapper *x, long bank, long *size, char **text)
{
    *size = 0;
    *text = nullptr;
    kiv::HostedProcessor *hosted = hosted_of(x);
    if (!hosted)
        return;
    juce::MemoryBlock block;
    hosted->stateAsSet(bank != 0, block);
    const std::string encoded = blobtext_encode(block.getData(), block.getSize());
    // The caller owns the text, which has no terminating zero.
    char *out = (char *)sysmem_newptr((t_ptr_size)encoded.size());
    if (!out)
        return;
    memcpy(out, encoded.data(), encoded.size());
    *size = (long)encoded.size();
    *text = out;
}

void jpluginwrapper_setpresetblobbase64(t_jpluginwrapper *x, long bank, const char *text)
{
    if (!hosted_of(x))
        return;
    // A text that does not decode hands the instance an empty state, which
    // it may take as it likes.
    std::vector<unsigned char> block;
    if (text)
        blobtext_decode(text, strlen(text), block);
    if (const char *why = set_state(x, bank, block.data(), block.size()))
        object_error((object *)x, str_tr("not a state of this plug-in: %s"), why);
}

void jpluginwrapper_getpresetname(t_jpluginwrapper *x, long index, const char **out)
{
    *out = nullptr;
    kiv::HostedProcessor *hosted = hosted_of(x);
    if (hosted && index >= 0 && index < hosted->getNumUserPresets())
        *out = gensym(hosted->getUserPresetName((int)index).toRawUTF8())->name;
}

void jpluginwrapper_setprogramname(t_jpluginwrapper *x, symbol *name)
{
    kiv::HostedProcessor *hosted = hosted_of(x);
    if (!hosted || !name)
        return;
    juce::AudioPluginInstance &p = hosted->getInstance();
    p.changeProgramName(p.getCurrentProgram(), juce::String(juce::CharPointer_UTF8(name->name)));
}

long jpluginwrapper_attr_getpresetcount(t_jpluginwrapper *x, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    kiv::HostedProcessor *hosted = hosted_of(x);
    long count = hosted && hosted->canSaveUserPresets() ? hosted->getNumUserPresets() : 0;
    atom_setlong(*argv, count);
    return 0;
}
