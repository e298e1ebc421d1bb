// The plug-in wrapper: a "nobox" object that holds one hosted plug-in
// instance (VST, VST3 or LV2 through the toolkit's hosting layer) and lets the
// audio extension create, query, run and free it through object_method with
// plain arguments. "perform" runs on the extension's audio thread; everything
// else on the main thread. The record below is shared by the wrapper's
// modules: creation and access (jpluginwrapper.cpp), processing
// (jpluginwrapper_perform.cpp), presets and state blobs
// (jpluginwrapper_presets.cpp) and editor windows (jpluginwrapper_editor.cpp).

#pragma once

#include "kiv/atom.h"
#include "kiv/hashtab.h"
#include "kiv/hosting.h"
#include "kiv/lockfreequeue.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/types.h"

#include <atomic>
#include <cstdint>

namespace juce {
class AudioPluginFormat;
class AudioPluginFormatManager;
class Component;
class MidiBuffer;
}  // namespace juce

namespace kiv {
class HostedProcessor;
}

class WrapperInterface;
class PluginWindow;
struct t_jpluginwrapper_presetformat;

// One wrapper. Pointers are null at creation; "owned" fields are freed by
// jpluginwrapper_free.
struct t_jpluginwrapper {
    object ob;
    symbol *formatname;               // as given at creation ("VST", "LV2", ...)
    juce::AudioPluginFormat *format;  // borrowed from the format manager
    object *owner;                    // the creator; gets the callbacks, never freed here
    // The owned instance. "perform" reads it after setting busy and free
    // clears it before waiting on busy: both sides are sequentially
    // consistent atomics, so an instance is never deleted mid-block.
    std::atomic<kiv::HostedProcessor *> instance;
    WrapperInterface *listener;  // owned; the instance's listener and play head
    symbol *title;
    PluginWindow *editorwindow;        // owned; null while no editor window is open
    juce::Component *editorcomponent;  // shown in editorwindow, not owned
    char dirty;
    char acceptsmidi;
    char producesmidi;
    char listwindow;
    char haseditor;
    char issynth;
    int32_t parametercount;
    int32_t programcount;
    int64_t uniqueid;  // never set: reads 0
    int32_t initialdelay;
    t_hashtab *idtab;  // owned; plug-in name -> unique id, only for files of several plug-ins
    t_jpluginwrapper_presetformat *presetformat;  // borrowed; null when the format has none
    std::atomic<bool> busy;                       // set while "perform" is inside the instance
    char savesuserpresets;
};

// The toolkit's plug-in formats, filled with the formats of this platform on
// first use (the first plug-in asked for) and kept for the life of the program.
juce::AudioPluginFormatManager &jpluginwrapper_formatmanager();
// Whether the formats were set up; asking sets up nothing.
bool jpluginwrapper_formatsready();

t_jpluginwrapper *jpluginwrapper_new(symbol *formatname, const char *filename, short path,
                                     object *owner, const char *pluginname, long uniqueid);
void jpluginwrapper_free(t_jpluginwrapper *x);

// Processing (jpluginwrapper_perform.cpp).
void jpluginwrapper_perform(t_jpluginwrapper *x, float **channels, long numchannels,
                            long numsamples, t_lockfreequeue *in, t_lockfreequeue *out);
// The queue <-> buffer conversions of "perform": every queued 4-byte event
// lands at sample 0 (2 bytes for status & 0xE0 == 0xC0, else 3); every
// buffered event leaves as its first three bytes plus a 0 byte.
void jpluginwrapper_queuetomidibuffer(t_lockfreequeue *queue, juce::MidiBuffer &buffer);
void jpluginwrapper_midibuffertoqueue(const juce::MidiBuffer &buffer, t_lockfreequeue *queue);
// Makes the listener and play head of a new wrapper (not yet attached).
WrapperInterface *jpluginwrapper_newinterface(object *owner);
void jpluginwrapper_attachinterface(t_jpluginwrapper *x);
void jpluginwrapper_freeinterface(t_jpluginwrapper *x);

// Presets and state blobs (jpluginwrapper_presets.cpp).
void jpluginwrapper_initpresetformatinfo(void);
// The preset-format record of a format name (exact symbol), or null.
t_jpluginwrapper_presetformat *jpluginwrapper_presetformat_find(symbol *formatname);
void jpluginwrapper_setprogramname(t_jpluginwrapper *x, symbol *name);
void jpluginwrapper_getpresetname(t_jpluginwrapper *x, long index, const char **out);
void jpluginwrapper_savepresetfile(t_jpluginwrapper *x, const char *name, short path, long bank);
void jpluginwrapper_loadpresetfile(t_jpluginwrapper *x, const char *name, short path, long bank);
// types and extensions: the caller's room for 2 each.
void jpluginwrapper_presetfiletypes(t_jpluginwrapper *x, uint32_t *types, symbol **extensions,
                                    short *count);
void jpluginwrapper_getpresetblobbase64(t_jpluginwrapper *x, long bank, long *size, char **text);
void jpluginwrapper_setpresetblobbase64(t_jpluginwrapper *x, long bank, const char *text);
long jpluginwrapper_attr_getpresetcount(t_jpluginwrapper *x, void *attr, long *argc, atom **argv);

// Editor windows (jpluginwrapper_editor.cpp).
void jpluginwrapper_editorview_initclass(void);
long jpluginwrapper_openeditor(t_jpluginwrapper *x, long flag, long left, long top);
object *jpluginwrapper_geteditor(t_jpluginwrapper *x);
void jpluginwrapper_closeeditor(t_jpluginwrapper *x);
// At the wrapper's free, before its instance is deleted: closes the editor
// window, takes their editors from the wrapper's editor views (a generic
// editor listens to the instance) and clears the wrapper from the "kiv"
// object's front-window attributes.
void jpluginwrapper_releaseeditors(t_jpluginwrapper *x);
void jpluginwrapper_getcomponent(t_jpluginwrapper *x, juce::Component **out);
void jpluginwrapper_notifyclose(t_jpluginwrapper *x);
long jpluginwrapper_attr_getwindowrect(t_jpluginwrapper *x, void *attr, long *argc, atom **argv);
