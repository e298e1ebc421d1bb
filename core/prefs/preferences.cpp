// Preferences: the attributes of the "kiv" class, the built-in table, the
// preferences file and its watcher, the client list and the simple
// preferences. The "kiv" receiver itself is the least object that carries
// the preference attributes; its messages arrive with the receiver class.

#include "core/objects/callcast.h"
#include "kiv/preferences.h"

#include "core/startup/kivobj.h"
#include "core/prefs/preferences_startup.h"
#include "core/prefs/prefsfile.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/path.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systimer.h"
#include "kiv/templates.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

symbol *S(const char *t) { return gensym(t); }

struct OptionRec {
    char *byte;
    preferences_notifyfn notify;
};

std::unordered_map<object *, OptionRec> g_options;  // option attribute -> its byte
std::vector<preferences_clientfn> g_clients;
t_dictionary *g_filedict = nullptr;  // as read at start-up, kept to shutdown
t_dictionary *g_prefsdict = nullptr; // its "preferences" sub-dictionary
object *g_watcher = nullptr;
t_qelem *g_saveq = nullptr;
t_dictionary *g_simple = nullptr;
object *g_simplewatcher = nullptr;
t_qelem *g_simpleq = nullptr;
bool g_settingdefaults = false;
bool g_preloaded = false;  // the file was read, so writing it loses nothing

const char *const kPrefsFile = "kivpreferences.kivpref";
const char *const kSimpleFile = "kivsimplepreferences.json";
const char *const kObsolete[] = {"fallback_fontname", "objectpalette_bgcolor",
                                 "setmixerasyncmode", "politeautocompletion"};

// ---- atoms out of getters ----

// Getters fill the caller's array when one is given, else allocate.
atom *out_atoms(long *count, atom **atoms, long n)
{
    if (*count >= n && *atoms)
        return *atoms;
    *atoms = (atom *)sysmem_newptr(sizeof(atom) * (size_t)std::max(n, 1L));
    return *atoms;
}

// One atom out of a getter.
long ret_atom(long *count, atom **atoms, const atom &v)
{
    atom *a = out_atoms(count, atoms, 1);
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    *a = v;
    *count = 1;
    return 0;
}

long ret_long(long *count, atom **atoms, int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return ret_atom(count, atoms, a);
}

long ret_float(long *count, atom **atoms, double v)
{
    atom a;
    atom_setfloat(&a, v);
    return ret_atom(count, atoms, a);
}

// ---- option bytes ----

long option_get(void *, void *attr, long *count, atom **atoms)
{
    auto it = g_options.find((object *)attr);
    return ret_long(count, atoms, it == g_options.end() ? 0 : (signed char)*it->second.byte);
}

long option_set(void *, void *attr, long count, atom *atoms)
{
    auto it = g_options.find((object *)attr);
    if (it == g_options.end() || count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    *it->second.byte = (char)(atom_getlong(atoms) & 0xff);
    if (it->second.notify)
        it->second.notify((signed char)*it->second.byte);
    return 0;
}

// ---- the built-in table ----

// option: a byte its owner reads; value: kept in the attribute; forward:
// drives another module; kivattr: "setX" drives the receiver's attribute "X".
enum class Kind { option, value, forward, kivattr };

struct Builtin {
    const char *name;
    const char *type;
    const char *label;
    const char *category;
    const char *style;     // null: none
    const char *enumvals;  // attribute text, null: none
    Kind kind;
    const char *value;     // default: option byte "0"/"1", or attribute text
    bool hidden;
    bool basic;
};

// Option bytes of the built-in table, by name; owners read them directly.
struct OptionByte {
    const char *name;
    char value;
};
OptionByte g_builtin_bytes[] = {
    {"overdrive", 0}, {"autofixwidth", 1}, {"segpatchcords", 0}, {"assistance", 1},
    {"autoconnectusesmouseposition", 0}, {"patchingmechanics", 1}, {"kivatstartup", 1},
    {"filebrowseratstartup", 0}, {"helpinlockedpatchers", 0}, {"autoboxedit_patching", 0},
    {"selecttextonclick_patching", 0}, {"probeenable", 0}, {"disableschedstop", 0},
    {"startuptour", 1}, {"nativetextrendering", 1}, {"autocompletionspace", 1},
    {"imprint_setdefaults", 0}, {"checkforupdates", 1}, {"restorewindows", 1},
    {"showpatcherstyle", 0}, {"prioritizepatchlines", 0},
};

void overdrive_changed(long value) { sched_setoverdrive(value); }

char *builtin_byte(const char *name)
{
    for (auto &b : g_builtin_bytes)
        if (!strcmp(b.name, name))
            return &b.value;
    return nullptr;
}

const Builtin kBuiltins[] = {
    {"export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "enum", "72 96 150 300", Kind::value, "72", false, false},
    {"overdrive", "char", "Overdrive", "Scheduler", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"autofixwidth", "char", "Auto Fix Width", "Patching", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"segpatchcords", "char", "Segmented Patch Cords", "Patching", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"assistance", "char", "Assistance Bubbles", "Patching", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"autoconnectusesmouseposition", "char", "Autoconnect Positions by Mouse", "Patching", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"patchingmechanics", "char", "Enable Patching Mechanics", "Patching", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"kivatstartup", "char", "Kiv Window at Startup", "Windows", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"filebrowseratstartup", "char", "File Browser at Startup", "Browser", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"helpinlockedpatchers", "char", "Help In Locked Patchers", "Assistance", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"autoboxedit_patching", "char", "Typing Edits Selected Box", "Patching", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"selecttextonclick_patching", "char", "Edit Box Text on Click", "Patching", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"probeenable", "char", "Probing", "Debugging", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"disableschedstop", "char", "Disable Scheduler Stopping", "Debugging", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"startuptour", "char", "Show Tour on Startup", "Interface", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"nativetextrendering", "char", "Native Text Rendering", "Font", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"maxcharheightforsubpixelantialiasing", "float32", "Vav Font Size for Native Subpixel Antialiasing", "Font", nullptr, nullptr, Kind::value, "0.", true, false},
    {"refreshrate", "float64", "Refresh Rate (ms)", "Scheduler", nullptr, nullptr, Kind::value, "33.333333", false, false},
    {"autocompletionspace", "char", "Space Bar Accepts Autocompletion", "Interface", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"setinterval", "float64", "Scheduler Interval (ms)", "Scheduler", nullptr, nullptr, Kind::forward, nullptr, false, false},
    {"seteventinterval", "long", "Event Interval (ms)", "Scheduler", nullptr, nullptr, Kind::kivattr, "2", false, false},
    {"setslop", "float64", "Scheduler Slop (ms)", "Scheduler", nullptr, nullptr, Kind::forward, nullptr, false, false},
    {"setpollthrottle", "long", "Poll Throttle", "Scheduler", nullptr, nullptr, Kind::forward, nullptr, false, false},
    {"setqueuethrottle", "long", "Queue Throttle", "Scheduler", nullptr, nullptr, Kind::forward, nullptr, false, false},
    {"setsysqelemthrottle", "long", "Redraw Queue Throttle", "Scheduler", nullptr, nullptr, Kind::forward, nullptr, false, false},
    {"setmixergbitmode", "long", "Enable Mixer Crossfade (Adds Latency)", "Mixer", "enumindex", "Off On Auto", Kind::kivattr, "0", false, true},
    {"setmixerlatency", "float64", "Mixer Crossfade Latency", "Mixer", nullptr, nullptr, Kind::kivattr, "0.", false, false},
    {"setmixerramptime", "float64", "Mixer Crossfade Ramp Time", "Mixer", nullptr, nullptr, Kind::kivattr, "0.", false, false},
    {"setmixerparallel", "long", "Enable Mixer Parallel Processing", "Mixer", "onoff", nullptr, Kind::kivattr, "0", false, true},
    {"defaultprojectsfolder", "symbol", "Default Folder for Projects", "\"Files and Folders\"", "filefolder", nullptr, Kind::value, nullptr, false, false},
    {"defaultk4tdevicesfolder", "symbol", "Default Folder for Kiv for Tarsk Device Projects", "\"Files and Folders\"", "filefolder", nullptr, Kind::value, nullptr, false, false},
    {"setscrollbarmode", "long", "Show Scroll Bars", "Interface", "enumindex", "Dynamically Always \"System Default\"", Kind::kivattr, "0", false, true},
    {"imprint_setdefaults", "char", "Import Patches Using Default Values", "\"Files and Folders\"", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"checkforupdates", "char", "Check for updates automatically", "Interface", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"restorewindows", "char", "Restore Windows on Launch", "Interface", "onoff", nullptr, Kind::option, nullptr, false, false},
    {"crashrecovery", "symbol", "Recover Edits After Crash", "Interface", "enum", "Ask Always Never", Kind::forward, nullptr, false, false},
    {"videoengine", "symbol", "Video Engine", "Ravlen", "enum", "qt avf", Kind::value, "avf", false, false},
    {"wiggletime", "long", "Patch Cord Wiggle Time (ms)", "Patching", nullptr, nullptr, Kind::value, "350", false, false},
    {"default_template", "symbol", "Default Patcher Template", "\"Files and Folders\"", "enum", nullptr, Kind::forward, nullptr, false, true},
    {"showpatcherstyle", "char", "Show Patcher Style", "Patching", "onoff", nullptr, Kind::option, nullptr, true, false},
    {"prioritizepatchlines", "char", "Prioritize Patch Cords", "Patching", "onoff", nullptr, Kind::option, nullptr, false, false},
};

// ---- forwarded preferences ----

symbol *g_crashrecovery = nullptr;
bool g_undorecovery_off = false;

long fwd_get(void *, void *attr, long *count, atom **atoms)
{
    const char *name = ((t_attr *)attr)->name->name;
    if (!strcmp(name, "setinterval"))
        return ret_float(count, atoms, systimer_getinterval());
    if (!strcmp(name, "setslop")) {
        double old = 0;
        sched_setslop(&old, -1.0);
        return ret_float(count, atoms, old);
    }
    long old = 0;
    if (!strcmp(name, "setpollthrottle")) {
        sched_setpollthrottle(-1, &old);
        return ret_long(count, atoms, old);
    }
    if (!strcmp(name, "setqueuethrottle")) {
        sched_setqueuethrottle(-1, &old);
        return ret_long(count, atoms, old);
    }
    if (!strcmp(name, "setsysqelemthrottle")) {
        sysqelem_setthrottle(-1, &old);
        return ret_long(count, atoms, old);
    }
    atom a;
    if (!strcmp(name, "crashrecovery"))
        atom_setsym(&a, g_crashrecovery ? g_crashrecovery : S("Ask"));
    else  // default_template
        atom_setsym(&a, templates_getdefault(S("box")));
    return ret_atom(count, atoms, a);
}

long fwd_set(void *, void *attr, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    const char *name = ((t_attr *)attr)->name->name;
    const atom *a = atoms;
    bool number = a->type == ATOM_LONG || a->type == ATOM_FLOAT;
    long old = 0;
    if (!strcmp(name, "crashrecovery") || !strcmp(name, "default_template")) {
        if (a->type != ATOM_SYM)
            return KIV_ERR_GENERIC;
        if (!strcmp(name, "crashrecovery")) {
            g_crashrecovery = atom_getsym(a);
            g_undorecovery_off = g_crashrecovery == S("Never");
        } else {
            templates_setdefault(atom_getsym(a), S("box"));
        }
        return 0;
    }
    if (!number)
        return KIV_ERR_GENERIC;
    double f = a->type == ATOM_FLOAT ? a->value.real : (double)a->value.integer;
    int64_t l = a->type == ATOM_LONG ? a->value.integer : (int64_t)a->value.real;
    if (!strcmp(name, "setinterval"))
        systimer_setinterval(f);
    else if (!strcmp(name, "setslop") && f >= 1.0)
        sched_setslop(nullptr, f);
    else if (!strcmp(name, "setpollthrottle") && l >= 1)
        sched_setpollthrottle((long)l, &old);
    else if (!strcmp(name, "setqueuethrottle") && l >= 1)
        sched_setqueuethrottle((long)l, &old);
    else if (!strcmp(name, "setsysqelemthrottle") && l >= 1)
        sysqelem_setthrottle((long)l, &old);
    return 0;
}

// ---- preferences kept by the receiver ----

// Until the receiver's class has the attribute a "setX" row drives, the value
// is kept here.
std::unordered_map<symbol *, atom> g_kivattr_values;

symbol *kivattr_target(t_attr *a) { return S(a->name->name + 3); }

long kivattr_get(void *, void *attr, long *count, atom **atoms)
{
    t_attr *a = (t_attr *)attr;
    object *kiv = prefs_kiv();
    atom v;
    atom_setlong(&v, 0);
    if (object_attr_get(kiv, kivattr_target(a))) {
        long n = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(kiv, kivattr_target(a), &n, &av) == 0 && n > 0)
            v = av[0];
        if (av)
            sysmem_freeptr(av);
    } else {
        auto it = g_kivattr_values.find(a->name);
        if (it != g_kivattr_values.end())
            v = it->second;
    }
    return a->type == S("float64") ? ret_float(count, atoms, atom_getfloat(&v))
                                   : ret_long(count, atoms, atom_getlong(&v));
}

long kivattr_set(void *, void *attr, long count, atom *atoms)
{
    if (count < 1 || !atoms || (atoms->type != ATOM_LONG && atoms->type != ATOM_FLOAT))
        return KIV_ERR_GENERIC;
    t_attr *a = (t_attr *)attr;
    atom v;
    if (a->type == S("float64")) {
        atom_setfloat(&v, atom_getfloat(atoms));
    } else {
        int64_t l = atom_getlong(atoms);
        if (a->name == S("seteventinterval") && l < 1)
            l = 1;  // an event interval is at least a millisecond
        atom_setlong(&v, l);
    }
    object *kiv = prefs_kiv();
    if (object_attr_get(kiv, kivattr_target(a)))
        return object_attr_setvalueof(kiv, kivattr_target(a), 1, &v);
    g_kivattr_values[a->name] = v;
    return 0;
}

// ---- describing ----

void describe(kivclass *c, object *x, symbol *name, const char *label, const char *style,
              const char *category, char *ptr, preferences_notifyfn notify, long flags)
{
    auto addparse = [&](const char *attrattr, const char *type, const char *text) {
        if (x)
            object_attr_addattr_parse(x, name, attrattr, S(type), 0, text);
        else
            class_attr_addattr_parse(c, name, attrattr, S(type), 0, text);
    };
    auto addatoms = [&](const char *attrattr, const char *type, long n, atom *av) {
        if (x)
            object_attr_addattr_atoms(x, name, attrattr, S(type), 0, n, av);
        else
            class_attr_addattr_atoms(c, name, attrattr, S(type), 0, n, av);
    };
    if (category)
        addparse("category", "symbol", str_tr(category));
    if (label)
        addparse("label", "symbol", mayquote(str_tr(label)));
    if (style)
        addparse("style", "symbol", style);
    atom a;
    if (ptr) {
        atom_setobj(&a, ptr);
        addatoms("optionpointer", "pointer", 1, &a);
    }
    if (notify) {
        atom_setobj(&a, (void *)notify);
        addatoms("notifier", "pointer", 1, &a);
    }
    if (flags & PREFERENCES_FLAG_INVISIBLE) {
        atom_setlong(&a, 1);
        addatoms("invisible", "long", 1, &a);
    } else if (x ? object_attr_attr_get(x, name, S("invisible"))
                 : class_attr_attr_get(c, name, S("invisible"))) {
        atom_setlong(&a, 0);
        addatoms("invisible", "long", 1, &a);
    }
    if (!(flags & PREFERENCES_FLAG_DONTSAVE)) {
        atom_setlong(&a, 1);
        addatoms("save", "long", 1, &a);
    }
}

object *new_option(kivclass *c, const char *name, char *ptr, preferences_notifyfn notify)
{
    object *attr = (object *)attribute_new(name, S("char"), 0, ptr ? as_method(option_get) : nullptr,
                                           ptr ? as_method(option_set) : nullptr);
    if (attr && ptr)
        g_options[attr] = {ptr, notify};
    class_addattr(c, attr);
    return attr;
}

// ---- the watchers ----

void prefs_qtask(void *) { preferences_savenow(); }

void *watcher_notify(object *, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != prefs_kiv() || msg != S("attr_modified") || !data || !g_saveq)
        return nullptr;
    t_attr *attr = (t_attr *)data;
    if (class_attr_attr_get(prefs_kivclass(), attr->name, S("save")) &&
        object_attr_attr_getlong(prefs_kiv(), attr->name, S("save")))
        qelem_set(g_saveq);
    return nullptr;
}

void simple_qtask(void *) { simpleprefs_write(); }

void *simplewatcher_notify(object *, symbol *, symbol *msg, void *, void *)
{
    if (msg == S("hashtab_entry_new") && g_simpleq)
        qelem_set(g_simpleq);
    return nullptr;
}

object *make_watcher(const char *classname, method notify)
{
    kivclass *c = class_findbyname(S("nobox"), S(classname));
    if (!c) {
        c = class_new(classname, nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, notify, "notify", ATOM_CANT, 0);
        class_register(S("nobox"), c);
    }
    return object_alloc(c);
}

std::string prefs_native(const char *file)
{
    std::string folder = prefsfile_folder(true);
    return folder.empty() ? folder : folder + "/" + file;
}

bool is_obsolete(symbol *key)
{
    for (const char *o : kObsolete)
        if (key == S(o))
            return true;
    return false;
}

void kiv_settranslation(object *, symbol *language)
{
    translation_set(language && *language->name ? language : nullptr);
}

}  // namespace

// ---- the "kiv" receiver ----

// The attributes of the built-in table, added to the "kiv" class by whoever
// makes that class, before its instance exists.
KIV_EXPORT void preferences_kivclass(kivclass *c)
{
    if (!c)
        return;
    for (const Builtin &b : kBuiltins) {
        symbol *name = S(b.name);
        object *attr;
        char *byte = b.kind == Kind::option ? builtin_byte(b.name) : nullptr;
        preferences_notifyfn notify = !strcmp(b.name, "overdrive") ? overdrive_changed : nullptr;
        if (b.kind == Kind::option) {
            attr = new_option(c, b.name, byte, notify);
        } else if (b.kind == Kind::forward) {
            attr = (object *)attribute_new(b.name, S(b.type), 0, as_method(fwd_get), as_method(fwd_set));
            class_addattr(c, attr);
        } else if (b.kind == Kind::kivattr) {
            attr = (object *)attribute_new(b.name, S(b.type), 0, as_method(kivattr_get),
                                           as_method(kivattr_set));
            class_addattr(c, attr);
            long n = 0;
            atom *av = nullptr;
            atom_setparse(&n, &av, b.value);
            if (n > 0)
                g_kivattr_values[name] = av[0];
            sysmem_freeptr(av);
        } else {
            attr = (object *)attribute_new(b.name, S(b.type), 0, nullptr, nullptr);
            class_addattr(c, attr);
        }
        describe(c, nullptr, name, b.label, b.style, b.category, byte, notify,
                 b.hidden ? PREFERENCES_FLAG_INVISIBLE : 0);
        if (b.enumvals) {
            std::string vals;
            // Choices of the enumindex rows are shown translated.
            if (b.style && !strcmp(b.style, "enumindex")) {
                long n = 0;
                atom *av = nullptr;
                atom_setparse(&n, &av, b.enumvals);
                for (long i = 0; i < n; i++) {
                    if (i)
                        vals += ' ';
                    vals += mayquote(str_tr(atom_getsym(av + i)->name));
                }
                sysmem_freeptr(av);
            } else {
                vals = b.enumvals;
            }
            class_attr_addattr_parse(c, name, "enumvals", S("atom"), 0, vals.c_str());
        }
        if (b.basic) {
            atom one;
            atom_setlong(&one, 1);
            class_attr_addattr_atoms(c, name, "basic", S("long"), 0, 1, &one);
        }
    }
}

// Every use of the receiver in the preference modules comes through here.
object *prefs_kiv(void) { return (object *)kivobj_get(); }

kivclass *prefs_kivclass(void) { return object_class(prefs_kiv()); }

KIV_EXPORT kivclass *preferences_class(void) { return prefs_kivclass(); }

// A message of the receiver's table keeps its place and argument types; one
// the table does not have joins the class with a list of atoms.
void prefs_kiv_sethandler(const char *selector, method fn)
{
    if (kivobj_sethandler(selector, fn) != 0)
        class_addmethod(prefs_kivclass(), fn, selector, ATOM_GIMME, 0);
}

KIV_EXPORT void preferences_showprefsfolder(void)
{
    short path = 0;
    if (preferences_path("", 1, &path) != 0 || !class_findbyname(S("nobox"), S("workspace")))
        return;
    object *w = (object *)object_new(S("nobox"), S("workspace"));
    if (!w)
        return;
    object_method(w, S("revealinfinder"), (void *)(intptr_t)path, S(""));
    object_free(w);
}

namespace {

void kiv_showprefsfolder(object *, symbol *, long, atom *) { preferences_showprefsfolder(); }

}  // namespace

void preferences_kivhandlers(void)
{
    kivobject_addtablemethods();
    prefs_kiv_sethandler("settranslation", as_method(kiv_settranslation));
    prefs_kiv_sethandler("showprefsfolder", as_method(kiv_showprefsfolder));
}

// ---- definition ----

KIV_EXPORT object *preferences_define(const char *name, const char *type, const char *label,
                                      const char *style, const char *category, long attrflags,
                                      method get, method set, long flags)
{
    if (!name || !*name)
        return nullptr;
    kivclass *c = prefs_kivclass();
    symbol *s = S(name);
    object *attr = class_attr_get(c, s);
    if (attr) {
        describe(c, nullptr, s, label, style, category, nullptr, nullptr, flags);
        if (set) {
            // The component takes over the value the file gave.
            long n = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(prefs_kiv(), s, &n, &av) == 0 && n > 0)
                as_fn<attr_setter>(set)(prefs_kiv(), attr, n, av);
            if (av)
                sysmem_freeptr(av);
            ((t_attr *)attr)->set = set;
        }
        if (get)
            ((t_attr *)attr)->get = get;
        return attr;
    }
    attr = (object *)attribute_new(name, S(type ? type : "atom"), attrflags, get, set);
    if (!attr)
        return nullptr;
    class_addattr(c, attr);
    describe(c, nullptr, s, label, style, category, nullptr, nullptr, flags);
    return attr;
}

KIV_EXPORT object *preferences_defineoption(const char *name, const char *label,
                                            const char *category, char *ptr,
                                            preferences_notifyfn notify, long flags)
{
    if (!name || !*name)
        return nullptr;
    kivclass *c = prefs_kivclass();
    symbol *s = S(name);
    object *attr = class_attr_get(c, s);
    if (!attr) {
        attr = new_option(c, name, ptr, notify);
    } else if (ptr) {
        // A value the file gave before the owner existed reaches its byte.
        long n = 0;
        atom *av = nullptr;
        bool had = object_attr_getvalueof(prefs_kiv(), s, &n, &av) == 0 && n > 0;
        g_options[attr] = {ptr, notify};
        if (had)
            *ptr = (char)(atom_getlong(av) & 0xff);
        if (av)
            sysmem_freeptr(av);
        ((t_attr *)attr)->get = as_method(option_get);
        ((t_attr *)attr)->set = as_method(option_set);
    }
    describe(c, nullptr, s, label, "onoff", category, ptr, notify, flags);
    return attr;
}

KIV_EXPORT object *preferences_class_defineoption(kivclass *c, const char *name,
                                                  const char *label, const char *category,
                                                  char *ptr, preferences_notifyfn notify,
                                                  long flags)
{
    if (!c || !name || !*name)
        return nullptr;
    object *attr = new_option(c, name, ptr, notify);
    describe(c, nullptr, S(name), label, "onoff", category, ptr, notify, flags);
    return attr;
}

KIV_EXPORT object *preferences_class_define(kivclass *c, const char *name, const char *type,
                                            const char *label, const char *style,
                                            const char *category, long, method get,
                                            method set, long flags)
{
    if (!c || !name || !*name)
        return nullptr;
    object *attr = (object *)attribute_new(name, S(type ? type : "atom"), flags, get, set);
    if (!attr)
        return nullptr;
    class_addattr(c, attr);
    describe(c, nullptr, S(name), label, style, category, nullptr, nullptr, flags);
    return attr;
}

// ---- typed access ----

KIV_EXPORT long preferences_getlong(const char *name)
{
    return (long)object_attr_getlong(prefs_kiv(), S(name));
}
KIV_EXPORT void preferences_setlong(const char *name, long value)
{
    object_attr_setlong(prefs_kiv(), S(name), value);
}
KIV_EXPORT char preferences_getchar(const char *name)
{
    return (char)(signed char)object_attr_getlong(prefs_kiv(), S(name));
}
KIV_EXPORT void preferences_setchar(const char *name, long value)
{
    object_attr_setlong(prefs_kiv(), S(name), (signed char)value);
}
KIV_EXPORT symbol *preferences_getsym(const char *name)
{
    return object_attr_getsym(prefs_kiv(), S(name));
}
KIV_EXPORT void preferences_setsym(const char *name, symbol *value)
{
    object_attr_setsym(prefs_kiv(), S(name), value);
}
KIV_EXPORT long preferences_getatoms(const char *name, long *count, atom **atoms)
{
    if (!count || !atoms)
        return KIV_ERR_GENERIC;
    *count = 0;
    *atoms = nullptr;
    return object_attr_getvalueof(prefs_kiv(), S(name), count, atoms);
}
KIV_EXPORT long preferences_setatoms(const char *name, long count, atom *atoms)
{
    return object_attr_setvalueof(prefs_kiv(), S(name), count, atoms);
}

KIV_EXPORT long preferences_getatomforkey(symbol *key, atom *out)
{
    if (!g_prefsdict || !key || !out)
        return KIV_ERR_GENERIC;
    return dictionary_getatom(g_prefsdict, key, out);
}

// ---- files ----

KIV_EXPORT long preferences_readdictionary(const char *filename, t_dictionary **d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    *d = nullptr;
    short path = 0;
    long err = preferences_path("", 1, &path);
    if (err)
        return err;
    std::string native = prefs_native(filename);
    return prefsfile_readjson(native, d) == PrefsRead::ok ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT long preferences_writedictionary(t_dictionary *d, const char *filename)
{
    short path = 0;
    long err = preferences_path("", 1, &path);
    if (err)
        return err;
    std::string text;
    if (!d || !filename || !prefsfile_tojson(d, &text))
        return KIV_ERR_GENERIC;
    return prefsfile_writetext(prefs_native(filename), text);
}

namespace {

bool equal_to_prototype(object *x, symbol *name, long n, atom *av)
{
    t_dictionary *proto = dictionary_prototypefromclass(object_class(x));
    if (!proto)
        return false;
    long pn = 0;
    atom *pav = nullptr;
    if (dictionary_getatoms(proto, name, &pn, &pav) != 0 || pn != n)
        return false;
    for (long i = 0; i < n; i++)
        if (!atom_equal(av + i, pav + i))
            return false;
    return true;
}

}  // namespace

KIV_EXPORT void preferences_savefile(object *x, symbol *key, const char *filename, short path,
                                     long flags)
{
    if (!x || !key || !filename)
        return;
    t_dictionary *outer = dictionary_new();
    t_dictionary *inner = dictionary_new();
    dictionary_appenddictionary(outer, key, (object *)inner);
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    // The attribute table keeps no order of its own; names in text order
    // make the file the same from one run to the next.
    if (names)
        std::sort(names, names + count,
                  [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    for (long i = 0; i < count; i++) {
        symbol *name = names[i];
        if (!(flags & PREFERENCES_SAVE_ALL) && !object_attr_attr_getlong(x, name, S("save")))
            continue;
        long n = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(x, name, &n, &av) != 0 || n <= 0) {
            if (av)
                sysmem_freeptr(av);
            continue;
        }
        bool skip = (flags & PREFERENCES_SAVE_CHANGEDONLY) && equal_to_prototype(x, name, n, av);
        if (!skip && n == 1)
            dictionary_appendatom(inner, name, av);
        else if (!skip)
            dictionary_appendatoms(inner, name, n, av);
        sysmem_freeptr(av);
    }
    if (names)
        sysmem_freeptr(names);
    std::string text;
    bool ok = prefsfile_tojson(outer, &text);
    object_free(outer);
    std::string folder = path ? std::string() : prefsfile_folder(true);
    if (path) {
        char native[2048];
        if (path_tonativefolder(path, native, sizeof native) == 0)
            folder = native;
    }
    long err = (!ok || folder.empty()) ? (long)KIV_ERR_GENERIC
                                       : prefsfile_writetext(folder + "/" + filename, text);
    if (err)
        object_error(nullptr, "error %ld writing %s", err, filename);
}

KIV_EXPORT long preferences_restore(object *x, const char *filename, symbol *key, short path,
                                    t_dictionary **filedict, t_dictionary **subdict)
{
    if (filedict)
        *filedict = nullptr;
    if (subdict)
        *subdict = nullptr;
    if (!x || !filename || !key)
        return KIV_ERR_GENERIC;
    std::string folder = prefsfile_folder(true);
    if (path) {
        char native[2048];
        if (path_tonativefolder(path, native, sizeof native) != 0)
            return KIV_ERR_GENERIC;
        folder = native;
    }
    if (folder.empty())
        return KIV_ERR_GENERIC;
    t_dictionary *file = nullptr;
    if (prefsfile_readjson(folder + "/" + filename, &file) != PrefsRead::ok || !file)
        return KIV_ERR_GENERIC;
    object *subobj = nullptr;
    std::string native = folder + "/" + filename;
    if (dictionary_getdictionary(file, key, &subobj) != 0 || !subobj) {
        error("%s: no \"%s\" entry, using the built-in settings (kept as %s.bad)", filename,
              key->name, filename);
        prefsfile_keepaside(native);
        object_free(file);
        return KIV_ERR_GENERIC;
    }
    t_dictionary *sub = (t_dictionary *)subobj;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(sub, &count, &keys);
    bool iskiv = x == prefs_kiv();
    bool refused = false;
    for (long i = 0; i < count; i++) {
        symbol *name = keys[i];
        if (is_obsolete(name))
            continue;
        long n = 0;
        atom *av = nullptr;
        if (dictionary_copyatoms(sub, name, &n, &av) != 0)
            continue;
        bool plain = n > 0;
        for (long k = 0; k < n; k++)
            if (av[k].type != ATOM_LONG && av[k].type != ATOM_FLOAT && av[k].type != ATOM_SYM)
                plain = false;
        if (!plain) {
            error("%s: ignoring \"%s\", whose value is not a list of numbers and words", filename,
                  name->name);
            refused = true;
            if (av)
                sysmem_freeptr(av);
            continue;
        }
        if (!object_attr_get(x, name)) {
            object *attr = (object *)attribute_new(name->name, S("atom"), 0, nullptr, nullptr);
            if (iskiv)
                class_addattr(object_class(x), attr);
            else
                object_addattr(x, attr);
            describe(object_class(x), iskiv ? nullptr : x, name, nullptr, nullptr, nullptr,
                     nullptr, nullptr, PREFERENCES_FLAG_INVISIBLE);
        }
        object_attr_setvalueof(x, name, n, av);
        sysmem_freeptr(av);
    }
    if (keys)
        dictionary_freekeys(sub, count, keys);
    if (refused) {
        error("%s: kept as %s.bad", filename, filename);
        prefsfile_keepaside(native);
    }
    if (filedict)
        *filedict = file;
    else
        object_free(file);
    if (subdict)
        *subdict = sub;
    return 0;
}

KIV_EXPORT long preferences_savenow(void)
{
    short path = 0;
    long err = preferences_path("", 1, &path);
    if (err)
        return err;
    preferences_savefile(prefs_kiv(), S("preferences"), kPrefsFile, 0, 0);
    preferences_callclients(PREFERENCES_EVENT_WRITTEN, path);
    return 0;
}

KIV_EXPORT void preferences_defaults(void)
{
    object *x = prefs_kiv();
    g_settingdefaults = true;
    for (const Builtin &b : kBuiltins) {
        if (b.kind != Kind::value || !b.value || !object_attr_get(x, S(b.name)))
            continue;
        long n = 0;
        atom *av = nullptr;
        atom_setparse(&n, &av, b.value);
        object_attr_setvalueof(x, S(b.name), n, av);
        sysmem_freeptr(av);
    }
    struct {
        const char *name;
        const char *text;
    } const defaults[] = {
        {"default_fontname", "Arial"}, {"default_fontsize", "12"},
        {"system_fontname", "\"Lato Regular\""}, {"export_dpi", "72"},
        {"twobytesourcemode", "Autodetect"}, {"wiggletime", "350"},
        {"autocompletionspace", "1"}, {"videoengine", "avf"},
    };
    for (auto &d : defaults) {
        if (!object_attr_get(x, S(d.name)))
            continue;  // nobody defined it: nothing to store
        long n = 0;
        atom *av = nullptr;
        atom_setparse(&n, &av, d.text);
        object_attr_setvalueof(x, S(d.name), n, av);
        sysmem_freeptr(av);
    }
    object *fallback = object_attr_get(x, S("fallback_fontname"));
    if (fallback)
        object_attr_setsym(x, S("fallback_fontname"), S(""));
    g_settingdefaults = false;
}

KIV_EXPORT symbol *preferences_defaultfontname(void)
{
    static symbol *s = S("Arial");
    return s;
}
KIV_EXPORT symbol *preferences_defaultsystemfontname(void)
{
    static symbol *s = S("Lato Regular");
    return s;
}
KIV_EXPORT double preferences_defaultfontsize(void) { return 12.0; }

// ---- clients ----

KIV_EXPORT void preferences_addclient(preferences_clientfn fn)
{
    if (fn)
        g_clients.push_back(fn);
}
KIV_EXPORT void preferences_removeclient(preferences_clientfn fn)
{
    auto it = std::find(g_clients.begin(), g_clients.end(), fn);
    if (it != g_clients.end())
        g_clients.erase(it);
}
KIV_EXPORT void preferences_callclients(long event, short pathid)
{
    std::vector<preferences_clientfn> copy = g_clients;
    for (auto fn : copy)
        fn(event, pathid);
}

// ---- simple preferences ----

KIV_EXPORT t_dictionary *simpleprefs_dictionary(void)
{
    if (!g_simple)
        g_simple = dictionary_new();
    return g_simple;
}

KIV_EXPORT void simpleprefs_write(void)
{
    if (g_simple)
        preferences_writedictionary(g_simple, kSimpleFile);
}

// ---- start-up and shutdown ----

void simpleprefs_init(void)
{
    if (g_simple)
        return;
    t_dictionary *d = nullptr;
    preferences_readdictionary(kSimpleFile, &d);
    g_simple = d ? d : dictionary_new();
    g_simplewatcher = make_watcher("simpleprefs_watcher", as_method(simplewatcher_notify));
    g_simpleq = qelem_new(g_simplewatcher, as_method(simple_qtask));
    object_attach_byptr_register(g_simplewatcher, dictionary_gethashtab(g_simple), S("nobox"));
}

long preferences_preload(void)
{
    object *x = prefs_kiv();
    short path = 0;
    long err = preferences_path("", 1, &path);
    if (err)
        return err;
    if (preferences_restore(x, kPrefsFile, S("preferences"), 0, &g_filedict, &g_prefsdict) != 0)
        preferences_defaults();
    g_preloaded = true;
    preferences_callclients(PREFERENCES_EVENT_READ, path);
    if (!g_watcher) {
        g_watcher = make_watcher("preferences_watcher", as_method(watcher_notify));
        g_saveq = qelem_new(g_watcher, as_method(prefs_qtask));
        object_attach_byptr_register(g_watcher, x, S("nobox"));
    }
    return 0;
}

void preferences_shutdown(void)
{
    if (g_watcher) {
        object_detach_byptr(g_watcher, prefs_kiv());
        qelem_free(g_saveq);
        g_saveq = nullptr;
        object_free(g_watcher);
        g_watcher = nullptr;
    }
    if (g_preloaded)
        preferences_savenow();
    if (g_filedict)
        object_free(g_filedict);
    g_filedict = nullptr;
    g_prefsdict = nullptr;
    if (g_simple) {
        if (g_simpleq) {
            qelem_free(g_simpleq);
            g_simpleq = nullptr;
        }
        simpleprefs_write();
    }
}
