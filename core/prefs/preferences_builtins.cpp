// The built-in preferences: one table row per preference the kernel itself
// defines, the attributes those rows add to the "kiv" class before its
// instance exists, the values they restore as defaults, and the modules the
// forwarded rows drive. Used by the receiver class and by start-up when no
// preferences file is read. Main thread only.

#include "core/internal/callcast.h"
#include "core/prefs/preferences_parts.h"

#include "core/internal/layerhooks.h"
#include "core/prefs/prefbounds.h"
#include "core/prefs/preferences_startup.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systimer.h"
#include "kiv/templates.h"
#include "kiv/translation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

using namespace prefs_parts;

namespace {

bool g_settingdefaults = false;

// ---- the built-in table ----

// option: a byte its owner reads; value: kept in the attribute; forward:
// drives another module; kivattr: "setX" drives the receiver's attribute "X";
// ranged: a number kept here and held to its range (prefbounds) both when it
// is set and when it is read, so a settings file cannot carry it past it;
// folder: a default folder of the projects' (below).
enum class Kind { option, value, forward, kivattr, ranged, folder };

// One row gives both the attribute's description and how its value is kept. The name does more
// than label the row: builtin_byte, fwd_get, fwd_set, kivattr_target and prefbounds_clamp all
// choose by it, so renaming a row means changing those places too. Option rows leave value null,
// because their starting value is the one written in g_builtin_bytes.
struct Builtin {
    const char *name;
    const char *type;
    const char *label;
    const char *category;
    const char *style;     // null: none
    const char *enumvals;  // attribute text, null: none
    Kind kind;
    const char *value;  // default: option byte "0"/"1", or attribute text
    // Passed to describe_made as PREFERENCES_FLAG_INVISIBLE; the attribute still exists and can be
    // read and set.
    bool hidden;
    // Adds a "basic" attribute of 1 to the preference, after it has been described.
    bool basic;
};

// Option bytes of the built-in table, by name; owners read them directly.
struct OptionByte {
    const char *name;
    char value;
};
// The initial values here are the defaults of the option rows. preferences_kivclass hands out the
// address of each value, and the option getter and setter work through that pointer, so the array
// must keep static storage and its names must match the option rows in kBuiltins.
OptionByte g_builtin_bytes[] = {
    {"overdrive", 0},
    {"autofixwidth", 1},
    {"segpatchcords", 0},
    {"assistance", 1},
    {"autoconnectusesmouseposition", 0},
    {"patchingmechanics", 1},
    {"kivatstartup", 1},
    {"filebrowseratstartup", 0},
    {"helpinlockedpatchers", 0},
    {"autoboxedit_patching", 0},
    {"selecttextonclick_patching", 0},
    {"probeenable", 0},
    {"disableschedstop", 0},
    {"startuptour", 1},
    {"nativetextrendering", 1},
    {"autocompletionspace", 1},
    {"imprint_setdefaults", 0},
    {"checkforupdates", 1},
    {"restorewindows", 1},
    {"showpatcherstyle", 0},
    {"prioritizepatchlines", 0},
};

// The option setter calls this after it has stored the byte, so the scheduler follows a change.
// Making the attribute doesn't call it; only a set does.
void overdrive_changed(long value) { sched_setoverdrive(value); }

// Finds the byte by comparing names. The pointer stays good for the whole run, since the table is
// never resized or copied.
char *builtin_byte(const char *name)
{
    for (auto &b : g_builtin_bytes)
        if (!strcmp(b.name, name))
            return &b.value;
    // With a null pointer new_option makes the attribute without the option getter and setter, so
    // a new option row needs an entry in g_builtin_bytes as well.
    return nullptr;
}

// The order of the rows is the order in which the attributes join the class. Category, enumvals
// and value are parsed as attribute text, so a text of several words carries its own quotes:
// "Files and Folders" unquoted would be read as three atoms. Labels need none, because describing
// them adds quotes where they are wanted.
const Builtin kBuiltins[] = {
    {"export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "enum", "72 96 150 300",
     Kind::value, "72", false, false},
    {"overdrive", "char", "Overdrive", "Scheduler", "onoff", nullptr, Kind::option, nullptr, false,
     false},
    {"autofixwidth", "char", "Auto Fix Width", "Patching", "onoff", nullptr, Kind::option, nullptr,
     true, false},
    {"segpatchcords", "char", "Segmented Patch Cords", "Patching", "onoff", nullptr, Kind::option,
     nullptr, false, false},
    {"assistance", "char", "Assistance Bubbles", "Patching", "onoff", nullptr, Kind::option,
     nullptr, false, false},
    {"autoconnectusesmouseposition", "char", "Autoconnect Positions by Mouse", "Patching", "onoff",
     nullptr, Kind::option, nullptr, false, false},
    {"patchingmechanics", "char", "Enable Patching Mechanics", "Patching", "onoff", nullptr,
     Kind::option, nullptr, false, false},
    {"kivatstartup", "char", "Kiv Window at Startup", "Windows", "onoff", nullptr, Kind::option,
     nullptr, true, false},
    {"filebrowseratstartup", "char", "File Browser at Startup", "Browser", "onoff", nullptr,
     Kind::option, nullptr, true, false},
    {"helpinlockedpatchers", "char", "Help In Locked Patchers", "Assistance", "onoff", nullptr,
     Kind::option, nullptr, true, false},
    {"autoboxedit_patching", "char", "Typing Edits Selected Box", "Patching", "onoff", nullptr,
     Kind::option, nullptr, false, false},
    {"selecttextonclick_patching", "char", "Edit Box Text on Click", "Patching", "onoff", nullptr,
     Kind::option, nullptr, false, false},
    {"probeenable", "char", "Probing", "Debugging", "onoff", nullptr, Kind::option, nullptr, true,
     false},
    {"disableschedstop", "char", "Disable Scheduler Stopping", "Debugging", "onoff", nullptr,
     Kind::option, nullptr, true, false},
    {"startuptour", "char", "Show Tour on Startup", "Interface", "onoff", nullptr, Kind::option,
     nullptr, true, false},
    {"nativetextrendering", "char", "Native Text Rendering", "Font", "onoff", nullptr, Kind::option,
     nullptr, true, false},
    {"maxcharheightforsubpixelantialiasing", "float32",
     "Vav Font Size for Native Subpixel Antialiasing", "Font", nullptr, nullptr, Kind::value, "0.",
     true, false},
    {"refreshrate", "float64", "Refresh Rate (ms)", "Scheduler", nullptr, nullptr, Kind::value,
     "33.333333", false, false},
    {"autocompletionspace", "char", "Space Bar Accepts Autocompletion", "Interface", "onoff",
     nullptr, Kind::option, nullptr, false, false},
    {"setinterval", "float64", "Scheduler Interval (ms)", "Scheduler", nullptr, nullptr,
     Kind::forward, nullptr, false, false},
    {"seteventinterval", "long", "Event Interval (ms)", "Scheduler", nullptr, nullptr,
     Kind::kivattr, "2", false, false},
    {"setslop", "float64", "Scheduler Slop (ms)", "Scheduler", nullptr, nullptr, Kind::forward,
     nullptr, false, false},
    {"setpollthrottle", "long", "Poll Throttle", "Scheduler", nullptr, nullptr, Kind::forward,
     nullptr, false, false},
    {"setqueuethrottle", "long", "Queue Throttle", "Scheduler", nullptr, nullptr, Kind::forward,
     nullptr, false, false},
    {"setsysqelemthrottle", "long", "Redraw Queue Throttle", "Scheduler", nullptr, nullptr,
     Kind::forward, nullptr, false, false},
    {"setmixergbitmode", "long", "Enable Mixer Crossfade (Adds Latency)", "Mixer", "enumindex",
     "Off On Auto", Kind::kivattr, "0", false, true},
    {"setmixerlatency", "float64", "Mixer Crossfade Latency", "Mixer", nullptr, nullptr,
     Kind::kivattr, "0.", false, false},
    {"setmixerramptime", "float64", "Mixer Crossfade Ramp Time", "Mixer", nullptr, nullptr,
     Kind::kivattr, "0.", false, false},
    {"setmixerparallel", "long", "Enable Mixer Parallel Processing", "Mixer", "onoff", nullptr,
     Kind::kivattr, "0", false, true},
    {"defaultprojectsfolder", "symbol", "Default Folder for Projects", "\"Files and Folders\"",
     "filefolder", nullptr, Kind::folder, nullptr, false, false},
    {"defaultk4tdevicesfolder", "symbol", "Default Folder for Kiv for Tarsk Device Projects",
     "\"Files and Folders\"", "filefolder", nullptr, Kind::folder, nullptr, false, false},
    {"setscrollbarmode", "long", "Show Scroll Bars", "Interface", "enumindex",
     "Dynamically Always \"System Default\"", Kind::kivattr, "0", false, true},
    {"imprint_setdefaults", "char", "Import Patches Using Default Values", "\"Files and Folders\"",
     "onoff", nullptr, Kind::option, nullptr, false, false},
    {"checkforupdates", "char", "Check for updates automatically", "Interface", "onoff", nullptr,
     Kind::option, nullptr, true, false},
    {"restorewindows", "char", "Restore Windows on Launch", "Interface", "onoff", nullptr,
     Kind::option, nullptr, false, false},
    {"crashrecovery", "symbol", "Recover Edits After Crash", "Interface", "enum",
     "Ask Always Never", Kind::forward, nullptr, false, false},
    {"videoengine", "symbol", "Video Engine", "Ravlen", "enum", "qt avf", Kind::value, "avf", false,
     false},
    {"wiggletime", "long", "Patch Cord Wiggle Time (ms)", "Patching", nullptr, nullptr, Kind::value,
     "350", false, false},
    {"default_template", "symbol", "Default Patcher Template", "\"Files and Folders\"", "enum",
     nullptr, Kind::forward, nullptr, false, true},
    {"showpatcherstyle", "char", "Show Patcher Style", "Patching", "onoff", nullptr, Kind::option,
     nullptr, true, false},
    {"prioritizepatchlines", "char", "Prioritize Patch Cords", "Patching", "onoff", nullptr,
     Kind::option, nullptr, false, false},
    {"loadlimit", "long", "Most Boxes One Paste or Open Makes", "Patching", nullptr, nullptr,
     Kind::ranged, "250000", false, false},
};

// ---- forwarded preferences ----

symbol *g_crashrecovery = nullptr;
bool g_undorecovery_off = false;

// One getter serves every forward row and picks the module by the attribute's name. The numbers
// are asked of their module at each read rather than copied here, so the answer follows changes
// made by other callers.
long fwd_get(void *, void *attr, long *count, atom **atoms)
{
    const char *name = ((t_attr *)attr)->name->name;
    if (!strcmp(name, "setinterval"))
        return ret_float(count, atoms, systimer_getinterval());
    if (!strcmp(name, "setslop")) {
        double old = 0;
        // The current value comes back through the old-value output. The -1 passed for the new
        // value can't be confused with a setting, because fwd_set sends on only numbers of 1 or
        // more.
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
    // Until something sets it, the answer is "Ask", the first of the row's choices.
    if (!strcmp(name, "crashrecovery"))
        atom_setsym(&a, g_crashrecovery ? g_crashrecovery : S("Ask"));
    else  // default_template
        atom_setsym(&a, templates_getdefault(_sym_box));
    // Any name without a branch of its own ends up here with the default template's name, so a new
    // forward row needs a branch above.
    return ret_atom(count, atoms, a);
}

// Takes the first atom and ignores the rest. The two text rows are dealt with first and accept
// only a symbol; what remains is numeric and accepts only a long or a float. A wrong type returns
// an error before any module is called.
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
            // Symbols are unique by name, so comparing pointers is enough. The match is on the
            // exact untranslated word, which is why the choices of this row must not be
            // translated.
            g_undorecovery_off = g_crashrecovery == S("Never");
        } else {
            templates_setdefault(atom_getsym(a), _sym_box);
        }
        return 0;
    }
    if (!number)
        return KIV_ERR_GENERIC;
    // Of the forward rows only setinterval has a range, 1 to 20: 50 becomes 20, while 0.25 or a
    // NaN becomes 1. For the other names the value comes back unchanged.
    double f =
        prefbounds_clamp(name, a->type == ATOM_FLOAT ? a->value.real : (double)a->value.integer);
    int64_t l = atom_getlong(a);  // a float beyond the integers reads as 0, never overflows
    // The interval needs no lower check, as the clamp has already made it at least 1. A slop or
    // throttle below 1 matches no branch: the module keeps its value and the caller still gets 0.
    // The throttles use l, the integer reading of the atom, and not the clamped f.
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

// Skips the three letters of "set": "seteventinterval" drives "eventinterval". Every kivattr row
// must therefore begin with "set".
symbol *kivattr_target(t_attr *a) { return S(a->name->name + 3); }

// Prefers the receiver's own attribute and turns to the kept value only while that attribute does
// not exist. Both paths end in the same clamp and the same conversion to the row's type.
long kivattr_get(void *, void *attr, long *count, atom **atoms)
{
    t_attr *a = (t_attr *)attr;
    object *kiv = prefs_kiv();
    atom v;
    // Stays 0 if neither source has a value. The clamp still applies, so seteventinterval would
    // then read as 1.
    atom_setlong(&v, 0);
    if (object_attr_get(kiv, kivattr_target(a))) {
        // Starting from no array makes the getter allocate one, which is freed here once its first
        // atom has been copied.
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
    // Held to its range when read too, however the attribute was set.
    double held = prefbounds_clamp(a->name->name, atom_getfloat(&v));
    // The row's declared type decides the answer, not the type of the stored atom. For a long row
    // the fraction is cut off, so 2.7 reads as 2.
    return a->type == _sym_float64 ? ret_float(count, atoms, held)
                                   : ret_long(count, atoms, (int64_t)held);
}

// Converts the number to the row's type, then stores it in the receiver's attribute if there is
// one, else in g_kivattr_values. Symbols and empty input are refused.
long kivattr_set(void *, void *attr, long count, atom *atoms)
{
    if (count < 1 || !atoms || (atoms->type != ATOM_LONG && atoms->type != ATOM_FLOAT))
        return KIV_ERR_GENERIC;
    t_attr *a = (t_attr *)attr;
    atom v;
    if (a->type == _sym_float64) {
        atom_setfloat(&v, atom_getfloat(atoms));
    } else {
        int64_t l = atom_getlong(atoms);
        // The only kivattr row with a range, 1 to 100: 0 is stored as 1 and 500 as 100.
        if (a->name == S("seteventinterval"))
            l = (int64_t)prefbounds_clamp("seteventinterval", (double)l);
        atom_setlong(&v, l);
    }
    object *kiv = prefs_kiv();
    // The setter's own result is returned, so a refusal by the receiver's attribute reaches the
    // caller. The kept value is left as it was, which does no harm while the attribute exists,
    // since kivattr_get then doesn't look at it.
    if (object_attr_get(kiv, kivattr_target(a)))
        return object_attr_setvalueof(kiv, kivattr_target(a), 1, &v);
    // Kept under the row's full name, "set" included, which is the key kivattr_get and
    // preferences_kivclass use.
    g_kivattr_values[a->name] = v;
    return 0;
}

// ---- the projects' default folders ----

// Each row answers the folder new projects (or device projects) go to, as
// the projects layer has it, but holds a setting only once the user names a
// folder: until then it is not saved, since the folder in use is a path of
// this home that a later run would have to follow on its own.
symbol *g_named_folders[2] = {nullptr, nullptr};

// 0 for the projects' row, 1 for the device projects', -1 for any other.
// Asked of every preference each time the file is saved: the two names are
// looked up once.
long folder_row(symbol *name)
{
    static symbol *const projects = S("defaultprojectsfolder");
    static symbol *const devices = S("defaultk4tdevicesfolder");
    if (name == projects)
        return 0;
    return name == devices ? 1 : -1;
}

// The projects layer's answer comes first, then the folder the user named. The row number is both
// the index into g_named_folders and the argument that tells the layer which folder is meant; only
// the two folder rows have this getter, so it is never -1 here.
long folder_get(void *, void *attr, long *count, atom **atoms)
{
    const long devices = folder_row(((t_attr *)attr)->name);
    // Starts empty, and an empty answer from the layer counts as none.
    char folder[KIV_PATH_MAX] = "";
    atom a;
    if (g_layer_hooks.project_getdefaultfolder &&
        g_layer_hooks.project_getdefaultfolder(folder, devices) == 0 && folder[0])
        atom_setsym(&a, gensym(folder));
    else if (g_named_folders[devices])
        atom_setsym(&a, g_named_folders[devices]);
    else {
        *count = 0;
        // No folder known is a success with no atoms, so callers must look at the count before
        // they read a value.
        return 0;
    }
    return ret_atom(count, atoms, a);
}

// The checks come first, then the projects layer, and the name is recorded last. A folder that the
// layer refuses thus leaves the earlier name, and whether the row is saved, as they were.
long folder_set(void *, void *attr, long count, atom *atoms)
{
    if (count < 1 || !atoms || atoms->type != ATOM_SYM || !atom_getsym(atoms))
        return KIV_ERR_GENERIC;
    symbol *text = atom_getsym(atoms);
    if (!text->name[0])
        return 0;  // an empty name changes nothing
    // The longest name accepted is KIV_PATH_MAX - 1 characters, which leaves room for the ending
    // zero in a buffer of that size, such as the one in folder_get.
    if (strlen(text->name) >= KIV_PATH_MAX)
        return KIV_ERR_GENERIC;
    const long devices = folder_row(((t_attr *)attr)->name);
    if (g_layer_hooks.project_setdefaultfolder &&
        g_layer_hooks.project_setdefaultfolder(text->name, devices) != 0)
        return KIV_ERR_GENERIC;
    // From here on preference_unset answers false for this row, so the file will hold it. This
    // happens even when there is no projects layer to tell.
    g_named_folders[devices] = text;
    return 0;
}

// ---- preferences held to a range ----

std::unordered_map<symbol *, atom> g_ranged_values;

// A row with no stored value counts as 0 and is raised to the bottom of its range, so loadlimit
// would read as 1000.
long ranged_get(void *, void *attr, long *count, atom **atoms)
{
    t_attr *a = (t_attr *)attr;
    auto it = g_ranged_values.find(a->name);
    double v = it == g_ranged_values.end() ? 0.0 : atom_getfloat(&it->second);
    return ret_long(count, atoms, (int64_t)prefbounds_clamp(a->name->name, v));
}

long ranged_set(void *, void *attr, long count, atom *atoms)
{
    if (count < 1 || !atoms || (atoms->type != ATOM_LONG && atoms->type != ATOM_FLOAT))
        return KIV_ERR_GENERIC;
    t_attr *a = (t_attr *)attr;
    atom v;
    // The clamp comes before the conversion, so a huge float or a NaN is brought into range first
    // and the cast can't overflow. For loadlimit 50 is stored as 1000, 1500.9 as 1500 and 20000000
    // as 10000000.
    atom_setlong(&v, (int64_t)prefbounds_clamp(a->name->name, atom_getfloat(atoms)));
    g_ranged_values[a->name] = v;
    return 0;
}

}  // namespace

// True only for a folder row of the "kiv" object whose folder nobody has named. preference_saved
// asks this before it looks at the "save" mark, and that keeps the folder merely in use out of the
// file. On other objects a preference of the same name is not affected.
bool prefs_parts::preference_unset(object *x, symbol *name)
{
    const long devices = x == prefs_kiv() ? folder_row(name) : -1;
    return devices >= 0 && !g_named_folders[devices];
}

// The attributes of the built-in table, added to the "kiv" class by whoever
// makes that class, before its instance exists.
KIV_EXPORT void preferences_kivclass(kivclass *c)
{
    if (!c)
        return;
    // Each row goes through the same steps: make the attribute with the accessors of its kind, add
    // it to the class, give it a starting value where the kind keeps one here, then describe it.
    // The work is done on the class alone, because there is no instance yet to set values on.
    for (const Builtin &b : kBuiltins) {
        symbol *name = S(b.name);
        object *attr;
        // Null for the other kinds, so their description gets no option pointer.
        char *byte = b.kind == Kind::option ? builtin_byte(b.name) : nullptr;
        preferences_notifyfn notify = !strcmp(b.name, "overdrive") ? overdrive_changed : nullptr;
        if (b.kind == Kind::option) {
            // new_option adds the attribute to the class itself; the other branches have to do it
            // on their own. Either way it must be in the class before describe_made, which looks
            // it up there by name.
            attr = new_option(c, b.name, byte, notify);
        } else if (b.kind == Kind::forward) {
            // No starting value: the module behind the row has its own.
            attr = (object *)attribute_new(b.name, S(b.type), 0, as_method(fwd_get),
                                           as_method(fwd_set));
            class_addattr(c, attr);
        } else if (b.kind == Kind::ranged) {
            // Set from the settings file and the preferences window only: a
            // message (a document's) cannot raise a bound on documents.
            attr = (object *)attribute_new(b.name, S(b.type), ATTR_FLAG_NOUSERSET,
                                           as_method(ranged_get), as_method(ranged_set));
            class_addattr(c, attr);
            atom v;
            atom_setlong(&v, atoll(b.value));
            // Stored without going through ranged_set, so the default is not clamped here;
            // ranged_get does that at each read. The row's 250000 lies within its range of 1000 to
            // 10000000.
            g_ranged_values[name] = v;
        } else if (b.kind == Kind::folder) {
            attr = (object *)attribute_new(b.name, S(b.type), 0, as_method(folder_get),
                                           as_method(folder_set));
            class_addattr(c, attr);
        } else if (b.kind == Kind::kivattr) {
            attr = (object *)attribute_new(b.name, S(b.type), 0, as_method(kivattr_get),
                                           as_method(kivattr_set));
            class_addattr(c, attr);
            long n = 0;
            atom *av = nullptr;
            // The text becomes an atom of whatever type it parses as. That type need not match the
            // row's, since kivattr_get converts when it reads.
            atom_setparse(&n, &av, b.value);
            if (n > 0)
                g_kivattr_values[name] = av[0];
            sysmem_freeptr(av);
        } else {
            // With no accessors given, the value lives in the attribute's own storage. The default
            // in the row is not applied here; preferences_defaults sets it once the instance
            // exists.
            attr = (object *)attribute_new(b.name, S(b.type), 0, nullptr, nullptr);
            class_addattr(c, attr);
        }
        describe_made(c, attr, name, b.label, b.style, b.category, byte, notify,
                      b.hidden ? PREFERENCES_FLAG_INVISIBLE : 0);
        if (b.enumvals) {
            std::string vals;
            // Choices of the enumindex rows are shown translated.
            if (b.style && !strcmp(b.style, "enumindex")) {
                // The choices are split into atoms, translated one at a time and joined again with
                // spaces. mayquote keeps a choice such as "System Default" a single atom when the
                // joined text is parsed below. Translating is possible because these rows hold a
                // number and not the word shown.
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
                // Here the word itself is the value, as with "Never" in fwd_set or "avf", so it
                // must stay untranslated.
                vals = b.enumvals;
            }
            class_attr_addattr_parse(c, name, "enumvals", _sym_atom, 0, vals.c_str());
        }
        if (b.basic) {
            atom one;
            atom_setlong(&one, 1);
            class_attr_addattr_atoms(c, name, "basic", _sym_long, 0, 1, &one);
        }
    }
}

// Sets defaults on the live receiver, so its class and instance must exist. It makes two passes:
// first the rows that carry a default, then a short list that also covers preferences defined
// outside the table.
KIV_EXPORT void preferences_defaults(void)
{
    object *x = prefs_kiv();
    g_settingdefaults = true;
    for (const Builtin &b : kBuiltins) {
        // Other kinds are passed over: option bytes start with their defaults, kivattr rows got
        // theirs in preferences_kivclass, and forward and folder rows have none in the table.
        if ((b.kind != Kind::value && b.kind != Kind::ranged) || !b.value ||
            !object_attr_get(x, S(b.name)))
            continue;
        long n = 0;
        atom *av = nullptr;
        atom_setparse(&n, &av, b.value);
        // Set through the attribute, so a ranged row's default passes through its own setter and
        // is held to its range.
        object_attr_setvalueof(x, S(b.name), n, av);
        sysmem_freeptr(av);
    }
    // Four of these names are also in kBuiltins: export_dpi, wiggletime, autocompletionspace and
    // videoengine. This list runs second and wins, so a default changed in the table or in
    // g_builtin_bytes must be changed here too. The inner quotes keep "Lato Regular" one symbol
    // when it is parsed.
    struct {
        const char *name;
        const char *text;
    } const defaults[] = {
        {"default_fontname", "Arial"},
        {"default_fontsize", "12"},
        {"system_fontname", "\"Lato Regular\""},
        {"export_dpi", "72"},
        {"twobytesourcemode", "Autodetect"},
        {"wiggletime", "350"},
        {"autocompletionspace", "1"},
        {"videoengine", "avf"},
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
    // Touched only if some module has defined it, like the names in the list above.
    object *fallback = object_attr_get(x, S("fallback_fontname"));
    if (fallback)
        object_attr_setsym(x, S("fallback_fontname"), _sym_nothing);
    g_settingdefaults = false;
}

// The same name that preferences_defaults stores as default_fontname; the two are separate
// literals and have to be changed together.
KIV_EXPORT symbol *preferences_defaultfontname(void)
{
    static symbol *s = S("Arial");
    return s;
}
// Matches the system_fontname default above, but without the inner quotes, since this text becomes
// a symbol directly and is not parsed.
KIV_EXPORT symbol *preferences_defaultsystemfontname(void)
{
    static symbol *s = S("Lato Regular");
    return s;
}
// Matches the "12" stored as default_fontsize in preferences_defaults.
KIV_EXPORT double preferences_defaultfontsize(void) { return 12.0; }
