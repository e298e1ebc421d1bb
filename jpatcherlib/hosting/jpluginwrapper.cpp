// The plug-in wrapper's creation, attributes, parameter and program access,
// bookkeeping messages and destruction. The class's messages and attributes
// are the two tables below. Main thread; "perform" and the instance's
// callbacks are in jpluginwrapper_perform.cpp.

#include "jpatcherlib/hosting/jpluginwrapper.h"

#include "pluginhosting/HostedProcessor.h"
#include "pluginhosting/LV2Bundle.h"

#include "system/ownsymbols.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/registry.h"
#include "kiv/translation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <new>
#include <thread>
#include <vector>

namespace {

kivclass *g_class = nullptr;

// The text answers are symbols, so they stay valid for the life of the
// program and the caller frees nothing.
const char *text_answer(const juce::String &s) { return gensym(s.toRawUTF8())->name; }

juce::AudioPluginInstance *processor_of(t_jpluginwrapper *x)
{
    kiv::HostedProcessor *p = x->instance.load();
    return p ? &p->getInstance() : nullptr;
}

juce::AudioPluginFormat *named_format(symbol *formatname)
{
    auto &manager = jpluginwrapper_formatmanager();
    const juce::String wanted(juce::CharPointer_UTF8(formatname->name));
    for (int i = 0; i < manager.getNumFormats(); ++i) {
        juce::AudioPluginFormat *f = manager.getFormat(i);
        if (f->getName().equalsIgnoreCase(wanted))
            return f;
    }
    return nullptr;
}

// The absolute slash form of a file in a folder of the path table; an empty
// File when the folder or name cannot be resolved.
juce::File file_in_path(const char *filename, short path)
{
    char name[KIV_PATH_MAX];
    char conformed[KIV_PATH_MAX];
    if (path_topathname(path, filename, name) != 0)
        return {};
    if (path_nameconform(name, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return {};
    return juce::File(juce::CharPointer_UTF8(conformed));
}

// The descriptions of the plug-ins a file holds. The plug-in name goes first
// as the identifier, as the format may know plug-ins by name; a name the
// format cannot resolve falls back to the file. An LV2 file is its bundle
// folder, whose plug-ins are asked for by their URIs: the toolkit knows every
// installed LV2 plug-in by URI, so a URI the bundle does not declare is
// refused rather than loaded from elsewhere. False when it wrote why the file
// was not read.
bool find_descriptions(juce::AudioPluginFormat &format, const juce::File &file,
                       const char *pluginname, juce::OwnedArray<juce::PluginDescription> &found)
{
    const bool named = pluginname && *pluginname;
    const juce::String want = named ? juce::String(juce::CharPointer_UTF8(pluginname)) : "";
    if (format.getName() == "LV2") {
        if (const juce::String why = kiv::checkLV2Bundle(file); why.isNotEmpty()) {
            error(str_tr("%s: failed, not read: %s"), file.getFileName().toRawUTF8(),
                  why.toRawUTF8());
            return false;
        }
        const juce::StringArray uris = kiv::findLV2PluginsInBundle(format, file);
        if (named && uris.contains(want)) {
            format.findAllTypesForFile(found, want);
            return true;
        }
        for (const juce::String &uri : uris)
            format.findAllTypesForFile(found, uri);
    } else {
        if (named)
            format.findAllTypesForFile(found, want);
        if (!found.isEmpty())
            return true;
        format.findAllTypesForFile(found, file.getFullPathName());
    }
    // A name the file holds picks its plug-in; one it does not hold finds
    // nothing, rather than whatever plug-in the file happens to hold first.
    if (named)
        for (int i = found.size(); --i >= 0;)
            if (found[i]->name != want && found[i]->fileOrIdentifier != want)
                found.remove(i);
    return true;
}

// A VST or VST3 binary is opened with its own symbols first before the
// toolkit opens it (its own dlopen then finds it loaded); LV2 libraries are
// opened so as they are instantiated (pluginhosting/LV2Instances.cpp).
void preload_binary(juce::AudioPluginFormat &format, const juce::File &file)
{
    juce::File binary = file;
    if (format.getName() == "VST3" && file.isDirectory())
        binary = file.getChildFile("Contents")
                     .getChildFile("x86_64-linux")
                     .getChildFile(file.getFileNameWithoutExtension() + ".so");
    else if (format.getName() != "VST" && format.getName() != "VST3")
        return;
    if (binary.existsAsFile())
        ownsymbols_preload(binary.getFullPathName().toRawUTF8());
}

const juce::PluginDescription &
choose_description(const juce::OwnedArray<juce::PluginDescription> &found, long uniqueid)
{
    if (uniqueid != 0)
        for (const juce::PluginDescription *d : found)
            if (d->uniqueId == (int)uniqueid)
                return *d;
    return *found.getFirst();
}

// Name -> unique id of every description; a later description of a name
// replaces an earlier one.
t_hashtab *make_idtab(const juce::OwnedArray<juce::PluginDescription> &found)
{
    t_hashtab *tab = hashtab_new(0);
    hashtab_flags(tab, 2);
    for (const juce::PluginDescription *d : found)
        hashtab_storelong(tab, gensym(d->name.toRawUTF8()), d->uniqueId);
    return tab;
}

// --- messages ---------------------------------------------------------------

// A format may make its instance anew to change the rate (LV2 must) and
// carry over only what the old instance's state held; values set since its
// last block may not be in it yet. Every value is what it was before.
void setsamplerateandvectorsize(t_jpluginwrapper *x, long rate, long size)
{
    auto *p = processor_of(x);
    if (!p)
        return;
    const juce::Array<juce::AudioProcessorParameter *> &params = p->getParameters();
    std::vector<float> before((size_t)params.size());
    for (int i = 0; i < params.size(); ++i)
        before[(size_t)i] = params[i]->getValue();
    p->prepareToPlay((double)rate, (int)size);
    for (int i = 0; i < params.size() && i < (int)before.size(); ++i)
        if (params[i]->getValue() != before[(size_t)i])
            params[i]->setValue(before[(size_t)i]);
}

long updatecommand(t_jpluginwrapper *, symbol *) { return 0; }

void setpower(t_jpluginwrapper *, long) {}

void getidtab(t_jpluginwrapper *x, t_hashtab **out) { *out = x->idtab; }

// The index-based parameter calls are the ones the extension's indices
// address; the toolkit keeps them (deprecated) for hosts like this one.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

void setparameter(t_jpluginwrapper *x, long index, double value)
{
    if (auto *p = processor_of(x))
        p->setParameterNotifyingHost((int)index, (float)value);
}

void setprogram(t_jpluginwrapper *x, long index)
{
    if (auto *p = processor_of(x))
        p->setCurrentProgram((int)index);
}

void setlatency(t_jpluginwrapper *x, long samples)
{
    if (auto *p = processor_of(x))
        p->setLatencySamples((int)samples);
}

void getparameter(t_jpluginwrapper *x, long index, double *out)
{
    auto *p = processor_of(x);
    *out = p ? (double)p->getParameter((int)index) : 0.0;
}

void getparametername(t_jpluginwrapper *x, long index, const char **out)
{
    auto *p = processor_of(x);
    *out = p ? text_answer(p->getParameterName((int)index)) : nullptr;
}

void getparametertext(t_jpluginwrapper *x, long index, const char **out)
{
    auto *p = processor_of(x);
    *out = p ? text_answer(p->getParameterText((int)index)) : nullptr;
}

void getparameterlabel(t_jpluginwrapper *x, long index, const char **out)
{
    kiv::HostedProcessor *p = x->instance.load();
    *out = p ? text_answer(p->getParameterLabel((int)index)) : nullptr;
}

long getparameterindex(t_jpluginwrapper *x, symbol *name)
{
    auto *p = processor_of(x);
    if (!p || !name)
        return -1;
    const juce::String wanted(juce::CharPointer_UTF8(name->name));
    for (int i = 0; i < p->getNumParameters(); ++i)
        if (p->getParameterName(i) == wanted)
            return i;
    return -1;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

void getprogramname(t_jpluginwrapper *x, long index, const char **out)
{
    auto *p = processor_of(x);
    *out = p ? text_answer(p->getProgramName((int)index)) : nullptr;
}

void getpluginname(t_jpluginwrapper *x, const char **out)
{
    auto *p = processor_of(x);
    *out = p ? text_answer(p->getName()) : nullptr;
}

long canclose(t_jpluginwrapper *) { return 1; }

void close(t_jpluginwrapper *x, symbol *, long, atom *) { jpluginwrapper_closeeditor(x); }

// --- attributes -------------------------------------------------------------

long write_long(long value, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    atom_setlong(*argv, value);
    return 0;
}

long attr_getacceptsmidi(t_jpluginwrapper *x, void *, long *argc, atom **argv)
{
    auto *p = processor_of(x);
    return write_long(p ? p->acceptsMidi() : 0, argc, argv);
}

long attr_getinitialdelay(t_jpluginwrapper *x, void *, long *argc, atom **argv)
{
    auto *p = processor_of(x);
    return write_long(p ? p->getLatencySamples() : 0, argc, argv);
}

long attr_getnuminputs(t_jpluginwrapper *x, void *, long *argc, atom **argv)
{
    auto *p = processor_of(x);
    return write_long(p ? p->getTotalNumInputChannels() : 0, argc, argv);
}

long attr_getnumoutputs(t_jpluginwrapper *x, void *, long *argc, atom **argv)
{
    auto *p = processor_of(x);
    return write_long(p ? p->getTotalNumOutputChannels() : 0, argc, argv);
}

// The window's place is the editor window's own; a full rectangle is taken
// and left alone, anything shorter is refused.
long attr_setwindowrect(t_jpluginwrapper *, void *, long argc, atom *) { return argc < 4 ? -1 : 0; }

const class_methodentry kMethods[] = {
    {"setsamplerateandvectorsize", as_method(setsamplerateandvectorsize), ATOM_CANT},
    {"perform", as_method(jpluginwrapper_perform), ATOM_CANT},
    {"openeditor", as_method(jpluginwrapper_openeditor), ATOM_CANT},
    {"geteditor", as_method(jpluginwrapper_geteditor), ATOM_CANT},
    {"closeeditor", as_method(jpluginwrapper_closeeditor), ATOM_CANT},
    {"getcomponent", as_method(jpluginwrapper_getcomponent), ATOM_CANT},
    {"updatecommand", as_method(updatecommand), ATOM_CANT},
    {"setpower", as_method(setpower), ATOM_CANT},
    {"getidtab", as_method(getidtab), ATOM_CANT},
    {"notifyclose", as_method(jpluginwrapper_notifyclose), ATOM_CANT},
    {"setparameter", as_method(setparameter), ATOM_CANT},
    {"setprogram", as_method(setprogram), ATOM_CANT},
    {"setlatency", as_method(setlatency), ATOM_CANT},
    {"getparameter", as_method(getparameter), ATOM_CANT},
    {"getparametername", as_method(getparametername), ATOM_CANT},
    {"getparametertext", as_method(getparametertext), ATOM_CANT},
    {"getparameterlabel", as_method(getparameterlabel), ATOM_CANT},
    {"getparameterindex", as_method(getparameterindex), ATOM_CANT},
    {"getprogramname", as_method(getprogramname), ATOM_CANT},
    {"setprogramname", as_method(jpluginwrapper_setprogramname), ATOM_CANT},
    {"getpresetname", as_method(jpluginwrapper_getpresetname), ATOM_CANT},
    {"getpluginname", as_method(getpluginname), ATOM_CANT},
    {"savepresetfile", as_method(jpluginwrapper_savepresetfile), ATOM_CANT},
    {"loadpresetfile", as_method(jpluginwrapper_loadpresetfile), ATOM_CANT},
    {"presetfiletypes", as_method(jpluginwrapper_presetfiletypes), ATOM_CANT},
    {"getpresetblobbase64", as_method(jpluginwrapper_getpresetblobbase64), ATOM_CANT},
    {"setpresetblobbase64", as_method(jpluginwrapper_setpresetblobbase64), ATOM_CANT},
    {"canclose", as_method(canclose), ATOM_CANT},
    {"close", as_method(close), ATOM_GIMME},
};

// Neither code nor users may set these.
constexpr long kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET;

struct AttrRow {
    const char *name;
    const char *type;
    long flags;
    method get;   // null: the stored field is read
    long offset;  // -1: no stored field
};

const AttrRow kAttrs[] = {
    {"title", "symbol", 0, nullptr, (long)offsetof(t_jpluginwrapper, title)},
    {"dirty", "char", 0, nullptr, (long)offsetof(t_jpluginwrapper, dirty)},
    {"listwindow", "char", 0, nullptr, (long)offsetof(t_jpluginwrapper, listwindow)},
    {"windowrect", "float64", 0, as_method(jpluginwrapper_attr_getwindowrect), -1},
    {"acceptsmidi", "char", kReadOnly, as_method(attr_getacceptsmidi), -1},
    {"producesmidi", "char", kReadOnly, nullptr, (long)offsetof(t_jpluginwrapper, producesmidi)},
    {"parametercount", "int32", kReadOnly, nullptr,
     (long)offsetof(t_jpluginwrapper, parametercount)},
    {"programcount", "int32", kReadOnly, nullptr, (long)offsetof(t_jpluginwrapper, programcount)},
    {"presetcount", "int32", kReadOnly, as_method(jpluginwrapper_attr_getpresetcount), -1},
    {"haseditor", "char", kReadOnly, nullptr, (long)offsetof(t_jpluginwrapper, haseditor)},
    {"issynth", "char", kReadOnly, nullptr, (long)offsetof(t_jpluginwrapper, issynth)},
    {"uniqueid", "long", kReadOnly, nullptr, (long)offsetof(t_jpluginwrapper, uniqueid)},
    {"initialdelay", "int32", kReadOnly, as_method(attr_getinitialdelay), -1},
    {"numinputs", "int32", kReadOnly, as_method(attr_getnuminputs), -1},
    {"savesuserpresets", "char", kReadOnly, nullptr,
     (long)offsetof(t_jpluginwrapper, savesuserpresets)},
    {"numoutputs", "int32", kReadOnly, as_method(attr_getnumoutputs), -1},
};

// What the instance told at creation stays as it told it: the wrapper writes
// these fields itself, and a set from outside changes nothing.
long refuse_set(t_jpluginwrapper *, t_attr *, long, atom *) { return -1; }

t_attr *make_attr(const AttrRow &r)
{
    if (r.offset >= 0)
        return attr_offset_new(r.name, gensym(r.type), r.flags, r.get,
                               r.flags & ATTR_FLAG_NOSET ? as_method(refuse_set) : nullptr,
                               r.offset);
    // "windowrect" has a setter of its own; the other getters replace the
    // stored value and take no setter.
    method set = r.get == as_method(jpluginwrapper_attr_getwindowrect)
                     ? as_method(attr_setwindowrect)
                     : nullptr;
    return attribute_new(r.name, gensym(r.type), r.flags, r.get, set);
}

}  // namespace

namespace {

// The format list lives until the toolkit shuts down, which deletes it with
// the other objects kept for the program's life (the LV2 format removes the
// bundle folder it wrote to the temporary folder). It is made on the first
// need of a plug-in: the LV2 format reads every bundle of the system's LV2
// folders when it is made, which a run that hosts nothing never pays for.
struct FormatList : juce::DeletedAtShutdown {
    juce::AudioPluginFormatManager manager;
    bool ready = false;
    ~FormatList() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(FormatList)
};

JUCE_IMPLEMENT_SINGLETON(FormatList)

// The formats hosted on this platform. The LV2 format reads every bundle of
// its folders as it is made and cannot be told to leave one out, so one
// failing bundle there keeps the format out for the run, each failure named.
void add_formats(juce::AudioPluginFormatManager &manager)
{
    manager.addFormat(new juce::VSTPluginFormat());
    manager.addFormat(new juce::VST3PluginFormat());
    const juce::StringArray failed = kiv::failingLV2Bundles(kiv::lv2FormatFolders());
    for (const juce::String &line : failed)
        error(str_tr("LV2 bundle failed, not read: %s"), line.toRawUTF8());
    if (failed.isEmpty())
        manager.addFormat(new juce::LV2PluginFormat());
    else
        error(str_tr("LV2 plug-ins are off until the failing bundles are removed"));
}

}  // namespace

juce::AudioPluginFormatManager &jpluginwrapper_formatmanager()
{
    FormatList *list = FormatList::getInstance();
    if (!list->ready) {
        list->ready = true;
        add_formats(list->manager);
        jpluginwrapper_initpresetformatinfo();
    }
    return list->manager;
}

bool jpluginwrapper_formatsready()
{
    FormatList *list = FormatList::getInstanceWithoutCreating();
    return list && list->ready;
}

KIV_EXPORT void jpluginwrapper_setup(void) { jpluginwrapper_formatmanager(); }

KIV_EXPORT void jpluginwrapper_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("jpluginwrapper", as_method(jpluginwrapper_new), as_method(jpluginwrapper_free),
                  (long)sizeof(t_jpluginwrapper), nullptr, ATOM_CANT, 0);
    class_addmethods(c, kMethods);
    for (const AttrRow &r : kAttrs)
        class_addattr(c, (object *)make_attr(r));
    class_register(_sym_nobox, c);
    g_class = c;
    jpluginwrapper_editorview_initclass();
}

t_jpluginwrapper *jpluginwrapper_new(symbol *formatname, const char *filename, short path,
                                     object *owner, const char *pluginname, long uniqueid)
{
    juce::AudioPluginFormat *format = formatname ? named_format(formatname) : nullptr;
    if (!format) {
        object_error(owner, "%s: not a valid plug-in format", formatname ? formatname->name : "");
        return nullptr;
    }
    if (!filename)
        filename = "";

    auto *x = (t_jpluginwrapper *)object_alloc(g_class);
    if (!x)
        return nullptr;
    new (&x->instance) std::atomic<kiv::HostedProcessor *>(nullptr);
    new (&x->busy) std::atomic<bool>(false);
    x->formatname = formatname;
    x->presetformat = jpluginwrapper_presetformat_find(formatname);
    x->format = format;
    x->owner = owner;
    x->title = gensym(pluginname && *pluginname ? pluginname : filename);
    x->listwindow = 1;

    const juce::File file = file_in_path(filename, path);
    if (file == juce::File() || !file.exists()) {
        error(str_tr("%s: plugin file not found"), filename);
        object_free(x);
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    const bool read = find_descriptions(*format, file, pluginname, found);
    if (found.isEmpty()) {
        if (read)
            error(str_tr("%s: no format %s exists"), filename, formatname->name);
        object_free(x);
        return nullptr;
    }
    const juce::PluginDescription &chosen = choose_description(found, uniqueid);

    preload_binary(*format, file);
    juce::String why;
    auto instance = jpluginwrapper_formatmanager().createPluginInstance(chosen, 44100.0, 512, why);
    if (!instance) {
        error(str_tr("%s (format %s): failed to instantiate, error: %s"), filename,
              formatname->name, why.toRawUTF8());
        object_free(x);
        return nullptr;
    }
    if (found.size() >= 2)
        x->idtab = make_idtab(found);

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    x->producesmidi = instance->producesMidi();
    x->acceptsmidi = instance->acceptsMidi();
    x->parametercount = instance->getNumParameters();
    x->programcount = instance->getNumPrograms();
    x->haseditor = instance->hasEditor();
    x->issynth = chosen.isInstrument;
    x->initialdelay = instance->getLatencySamples();
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    std::unique_ptr<kiv::HostedProcessor> hosted =
        kiv::HostedProcessor::forInstance(std::move(instance), file);
    x->savesuserpresets = hosted->canSaveUserPresets();
    x->instance.store(hosted.release());
    x->listener = jpluginwrapper_newinterface(owner);
    jpluginwrapper_attachinterface(x);

    object_register(_sym_nobox, symbol_unique(), x);
    return x;
}

void jpluginwrapper_free(t_jpluginwrapper *x)
{
    // A "perform" that starts from here on finds no instance; one already
    // inside it holds busy until it leaves.
    kiv::HostedProcessor *p = x->instance.exchange(nullptr);
    while (x->busy.load())
        std::this_thread::yield();
    jpluginwrapper_releaseeditors(x);
    delete p;
    jpluginwrapper_freeinterface(x);
    if (x->idtab) {
        hashtab_free(x->idtab);
        x->idtab = nullptr;
    }
}
