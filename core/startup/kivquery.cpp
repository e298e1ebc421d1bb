// Query, forwarding and service messages of the "kiv" receiver: what the
// system runs on, messages run only on one platform, sending to named
// objects and the glossary of the clue window.
// Main thread; the glossary has no lock.

#include "core/internal/layerhooks.h"
#include "core/internal/kivobj.h"
#include "core/values/atom.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/systemclip.h"
#include "kiv/json.h"
#include "kiv/preferences.h"
#include "kiv/jcrypto.h"
#include "kiv/locatefile.h"
#include "kiv/sysmem.h"

#include <csignal>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <atomic>
#include <thread>

extern char **environ;

namespace {

t_dictionary *g_jargon = nullptr;
long g_db_enabled = 0;
const char kPattrSeparator[] = "::";

bool is_sym(const atom &a) { return a.type == ATOM_SYM && a.value.sym; }

// The rest of a message, from its second atom, to the receiver itself.
void forward_to_kiv(long argc, atom *argv)
{
    if (object *kiv = _sym_kiv->thing)
        object_method_typed(kiv, argv[1].value.sym, argc - 2, argv + 2, nullptr);
}

// Openers that may run at once; a message box clicked in a loop gets a
// console line for each launch past them instead of a crowd of processes.
constexpr int kMaxOpeners = 4;
std::atomic<int> g_openers{0};

// Only web pages and documentation files are handed to the desktop's opener
// (the rules "showdoc" follows): any other scheme could name a program or an
// action, a file elsewhere could be anything, and a leading "-" would be read
// as an option.
void *launch_deferred(t_kiv *, symbol *, short argc, atom *argv)
{
    if (argc < 1 || !is_sym(argv[0]))
        return nullptr;
    const char *url = argv[0].value.sym->name;
    if (!kivdoc_isopenableaddress(url)) {
        post("Kiv could not launch URL. err = %d", -50);
        return nullptr;
    }
    if (g_openers.fetch_add(1) >= kMaxOpeners) {
        g_openers.fetch_sub(1);
        post("Kiv could not launch URL: %d openers are still running", kMaxOpeners);
        return nullptr;
    }
    char program[] = "xdg-open";
    char *args[] = {program, const_cast<char *>(url), nullptr};
    pid_t pid = 0;
    // The opener gets no signal the program keeps to itself blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    int err = posix_spawnp(&pid, program, nullptr, &attr, args, environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        g_openers.fetch_sub(1);
        post("Kiv could not launch URL. err = %d", err);
        return nullptr;
    }
    // The opener returns once the page is handed on; reap it off the main
    // thread so a slow one never holds the event loop.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
        g_openers.fetch_sub(1);
    }).detach();
    return nullptr;
}

void *htmlref_deferred(t_kiv *x, symbol *, short argc, atom *argv)
{
    if (argc < 1 || !is_sym(argv[0]))
        return nullptr;
    const char *page = argv[0].value.sym->name;
    char name[KIV_PATH_MAX];
    snprintf(name, sizeof name, "%s.kivref.xml", page);
    short path = 0;
    t_fourcc type = 0;
    char full[KIV_PATH_MAX];
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 &&
        path_topathname(path, name, full) == 0) {
        atom a;
        atom_setsym(&a, gensym(full));
        object_method_typed(x, _sym_showdoc, 1, &a, nullptr);
        return nullptr;
    }
    post("Kiv could not locate %s.kivref.xml", page);
    post("Please make sure that the xml object ");
    post("reference is in the Kiv search path.");
    return nullptr;
}

}  // namespace

void *kiv_getversion(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, kivversion());
    return nullptr;
}

void *kiv_getsystem(t_kiv *, symbol *receiver)
{
    kivobj_reply_message(receiver, gensym("linux"));
    return nullptr;
}

void *kiv_getarch(t_kiv *, symbol *receiver)
{
    kivobj_reply_message(receiver, gensym("x64"));
    return nullptr;
}

void *kiv_getruntime(t_kiv *, symbol *receiver)
{
    kivobj_reply_long(receiver, 1);
    return nullptr;
}

// "system linux sel ..." runs here; a script's lines for other platforms
// ("system macintosh ...") do nothing.
void *kiv_system(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && is_sym(argv[0]) && argv[0].value.sym == gensym("linux") && is_sym(argv[1]))
        forward_to_kiv(argc, argv);
    return nullptr;
}

void *kiv_runtime(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && argv[0].type == ATOM_LONG && argv[0].value.integer != 0 && is_sym(argv[1]))
        forward_to_kiv(argc, argv);
    return nullptr;
}

void *kiv_midi(t_kiv *, symbol *, long argc, atom *argv)
{
    object *midi = gensym("#SM")->thing;
    if (midi && argc >= 1 && is_sym(argv[0]))
        object_method_typed(midi, argv[0].value.sym, argc - 1, argv + 1, nullptr);
    return nullptr;
}

void *kiv_midilist(t_kiv *)
{
    if (g_layer_hooks.midi_listinfo)
        g_layer_hooks.midi_listinfo();
    return nullptr;
}

// The MIDI Setup window is the shell's.
void *kiv_midisetup(t_kiv *, symbol *, long, atom *)
{
    if (g_layer_hooks.midisetup_show)
        g_layer_hooks.midisetup_show();
    else
        post("midisetup: the MIDI Setup window is not available in this build");
    return nullptr;
}

// The console window, from the Window menu or a message.
void *kiv_kivwindow(t_kiv *, symbol *, long, atom *)
{
    post_show();
    return nullptr;
}

void *kiv_sendattr(t_kiv *x, symbol *attr, symbol *receiver)
{
    long count = 0;
    atom *atoms = nullptr;
    if (!attr || object_attr_getvalueof(x, attr, &count, &atoms) != 0)
        return nullptr;
    if (count > 0 && receiver && receiver->thing)
        object_method_typed(receiver->thing, attr, count, atoms, nullptr);
    if (atoms)
        sysmem_freeptr(atoms);
    return nullptr;
}

void *kiv_sendtonamed(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !is_sym(argv[0]) || !is_sym(argv[1]))
        return nullptr;
    object *target = argv[0].value.sym->thing;
    if (atom_objectvalid(target))
        object_method_typed(target, argv[1].value.sym, argc - 2, argv + 2, nullptr);
    return nullptr;
}

void *kiv_db_enable(t_kiv *, int64_t on)
{
    g_db_enabled = on ? 1 : 0;
    return nullptr;
}

void *kiv_definejargon(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !is_sym(argv[0]) || argv[0].value.sym == _sym_clear)
        return nullptr;
    if (!g_jargon && !(g_jargon = dictionary_new())) {
        error("could not initialize jargon dictionary");
        return nullptr;
    }
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(argc - 1, argv + 1, &size, &text, 0) == 0 && text) {
        dictionary_appendstring(g_jargon, argv[0].value.sym, text);
        sysmem_freeptr(text);
    }
    return nullptr;
}

t_dictionary *kivobj_jargon(void) { return g_jargon; }

void *kiv_killjargon(t_kiv *)
{
    if (g_jargon)
        object_free(g_jargon);
    g_jargon = nullptr;
    return nullptr;
}

void *kiv_getpattr_separator(t_kiv *) { return (void *)kPattrSeparator; }

void *kiv_launchbrowser(t_kiv *x, symbol *s, long argc, atom *argv)
{
    defer_medium(x, (method)launch_deferred, s, (short)argc, argv);
    return nullptr;
}

void *kiv_htmlref(t_kiv *x, symbol *s, long argc, atom *argv)
{
    defer_medium(x, (method)htmlref_deferred, s, (short)argc, argv);
    return nullptr;
}

void *kiv_dictionarytosignedtext(t_kiv *, const char *key, t_dictionary *d, t_handle out)
{
    return (void *)(intptr_t)jcrypto_dictionarytosignedtext(key, d, out);
}

void *kiv_signedtexttodictionary(t_kiv *, const char *key, const char *text, long length,
                                 t_dictionary **out)
{
    return (void *)(intptr_t)jcrypto_signedtexttodictionary(key, text, length, out);
}

// The audio system answers "status" on the console; making one oscillator
// loads the audio extension when it is installed and nothing has yet.
void *kiv_dspstatus(t_kiv *, symbol *, long, atom *)
{
    object *made = nullptr;
    if (!_sym_dsp->thing)
        made = (object *)newinstance(gensym("cycle~"), 0, nullptr);
    if (object *dsp = _sym_dsp->thing)
        object_method_typed(dsp, gensym("status"), 0, nullptr, nullptr);
    if (made)
        object_free(made);
    return nullptr;
}

// "copysupportinfotoclipboard": the support report, refreshed with the
// scheduler and mixer settings, goes to the system clipboard as JSON text.
void *kiv_copysupportinfotoclipboard(t_kiv *x)
{
    auto *info = (t_dictionary *)gensym("#kiv:supportinfo")->thing;
    if (!info || !x)
        return nullptr;
    object *clip = (object *)object_new(_sym_nobox, _sym_clipboard);
    if (!clip)
        return nullptr;
    object_free(clip);
    auto onoff = [](long v) { return gensym(v ? "on" : "off"); };
    auto replace = [info](const char *key) {
        dictionary_deleteentry(info, gensym(key));
        return gensym(key);
    };
    dictionary_appendlong(info, replace("eventinterval"), x->eventinterval);
    dictionary_appendsym(info, replace("overdrive"), onoff(object_attr_getlong(x, _sym_overdrive)));
    dictionary_appendsym(info, replace("mixerparallel"), onoff(x->mixerparallel));
    dictionary_appendlong(info, replace("mixercrossfade"), x->mixergbitmode);
    dictionary_appendfloat(info, replace("mixerlatency"), x->mixerlatency);
    dictionary_appendfloat(info, replace("mixerramptime"), x->mixerramptime);
    symbol *engine = preferences_getsym("videoengine");
    dictionary_appendsym(info, replace("videoengine"), engine ? engine : _sym_nothing);
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return nullptr;
    t_handle text = nullptr;
    if (jsonwriter_writedictionary(w, info) == 0 && jsonwriter_getoutput(w, &text) == 0 && text &&
        *text)
        systemclip_puttext(*text, (long)strlen(*text));
    object_free(w);
    return nullptr;
}
