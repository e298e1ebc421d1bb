// Host-styled colours: the global parameter settings object ("param_global",
// one instance bound to "param_global_instance") keeps the host's current
// user-interface colours by name ("tarsk_current_colors"), the list of the
// known names ("tarsk_color_list") and the class attributes that follow one
// of them through a named object default. Lookups fall back on the built-in
// colours when the host has sent none. Main thread.

#include "parameter/paramcolors.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defaults.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/sysmem.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <cstring>

namespace {

// The host's colour names in list order, with their built-in colours
// (alpha 1).
struct HostColour {
    // The text is matched byte for byte in param_host_colour_builtin and interned with gensym
    // elsewhere, so its spelling must be exactly what the host sends.
    const char *name;
    // Components run from 0 to 1, and each user of the row supplies the alpha of 1 itself.
    double r, g, b;
};

// The position of a row is the index that "index_to_colorname" and "colorname_to_index" exchange
// with their callers: surface_bg is 0 and led_bg is 23. Inserting or moving a row shifts the index
// of every row behind it.
const HostColour kHostColours[] = {
    {"surface_bg", 0.552941, 0.552941, 0.552941},
    {"control_bg", 0.6, 0.6, 0.6},
    {"control_text_bg", 0.74902, 0.74902, 0.74902},
    {"control_fg", 0, 0.019608, 0.078431},
    {"control_fg_on", 0, 0, 0},
    {"control_fg_off", 0, 0, 0},
    {"control_selection", 1, 0.788235, 0.027451},
    {"control_zombie", 0.490196, 0.482353, 0.478431},
    {"value_arc", 0.94902, 0.376471, 0},
    {"value_bar", 0.94902, 0.376471, 0},
    {"active_automation", 1, 0.070588, 0},
    {"inactive_automation", 0.329412, 0.329412, 0.329412},
    {"macro_assigned", 0, 0.854902, 0.282353},
    {"contrast_frame", 0.196078, 0.196078, 0.196078},
    {"key_assignment", 1, 0.392157, 0},
    {"midi_assignment", 0.25098, 0.203922, 0.937255},
    {"macro_assignment", 0, 0.854902, 0.282353},
    {"assignment_text_bg", 0.709804, 0.698039, 0.694118},
    {"control_fg_zombie", 0.321569, 0.321569, 0.321569},
    {"value_arc_zombie", 0.752941, 0.784314, 0.839216},
    {"numbox_triangle", 1, 0.380392, 0},
    {"macro_title", 0.709804, 0.698039, 0.694118},
    {"selection", 0.498039, 1, 1},
    {"led_bg", 0.4, 0.4, 0.4},
};
const long kHostColourCount = (long)(sizeof kHostColours / sizeof kHostColours[0]);

// Ties an attribute of a class to a colour name. The record is plain memory owned by the
// registrations list, which frees it along with itself; the class and symbols are only pointed to.
struct Registration {
    kivclass *c;
    symbol *attrname;
    symbol *colorname;
};

// The object outlives its contents: param_global_free_contents drops the table and lists but
// leaves the object, and a null colour_table is what marks it as emptied.
struct t_param_global {
    object ob;
    t_hashtab *colour_table;  // name -> four doubles (plain data, ours to free)
    t_linklist *colour_registrations;
    t_linklist *colour_names;
    // Fetched anew at each fill from defaults_getinstance and not released with the contents.
    object *defaults;
};

kivclass *g_class = nullptr;
// Set once the contents are in place and not cleared at shutdown, so that a later start-up refills
// the same object.
t_param_global *g_instance = nullptr;

// Joins class and attribute name: class "dial" with attribute "bgcolor" gives "dial_bgcolor".
symbol *named_default(const Registration *r)
{
    // A joined name longer than 511 characters is cut there.
    char name[512];
    std::snprintf(name, sizeof name, "%s_%s", class_nameget(r->c)->name, r->attrname->name);
    return gensym(name);
}

// Hands out the table's own record, not a copy, so a caller can overwrite the colour in place.
// Null means that the name has no colour yet or that the contents were released.
double *table_colour(t_param_global *g, symbol *name)
{
    object *v = nullptr;
    if (!g->colour_table || hashtab_lookup(g->colour_table, name, &v) != 0)
        return nullptr;
    return (double *)v;
}

// The named default of the registration made (when it is missing) and set
// to the colour.
void apply_registration(t_param_global *g, const Registration *r, const double *rgba)
{
    // Without a defaults object there is nothing to style.
    if (!g->defaults)
        return;
    symbol *name = named_default(r);
    atom a;
    atom_setsym(&a, name);
    // The named default is asked for first; the attribute is registered only when the defaults
    // object still has none of that name afterwards, so repeated calls do not register it again.
    object_method_typed(g->defaults, S("initnameddefault"), 1, &a, nullptr);
    if (!object_attr_get(g->defaults, name))
        defaults_register(r->c, r->attrname);
    // A registration can come before its colour is known. The default then exists without a value
    // from here, and the next param_global_colors_changed fills it.
    if (!rgba)
        return;
    atom v[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(v + i, rgba[i]);
    object_attr_setvalueof(g->defaults, name, 4, v);
}

// Answers the interned symbol, or null outside the list: with 24 names, 23 is the last index that
// gives one.
void *global_index_to_colorname(t_param_global *g, long index)
{
    return index >= 0 && index < linklist_getsize(g->colour_names)
               ? linklist_getindex(g->colour_names, index)
               : nullptr;
}

// Compares symbol pointers, not text, so the name must be interned. A negative answer means that
// it is not in the list.
long global_colorname_to_index(t_param_global *g, symbol *name)
{
    return linklist_objptr2index(g->colour_names, name);
}

object *global_getdefaults(t_param_global *g) { return g->defaults; }

// Nothing to do here, since param_global_free_contents releases the tables.
void global_free(t_param_global *) {}

void *global_new(void);

const class_methodentry kMethods[] = {
    {"colors_changed", as_method(param_global_colors_changed), ATOM_CANT},
    {"index_to_colorname", as_method(global_index_to_colorname), ATOM_CANT},
    {"colorname_to_index", as_method(global_colorname_to_index), ATOM_CANT},
    {"getdefaults", as_method(global_getdefaults), ATOM_CANT},
};

// Both the class's constructor and the refill after a shutdown. An instance that still has its
// table is returned as it is, which keeps a second call from replacing filled tables.
void *global_new(void)
{
    object *defaults = defaults_getinstance();
    t_param_global *g = g_instance;
    if (g && g->colour_table)
        return g;
    // A shutdown released the contents; a later start-up fills them again.
    if (!g)
        g = (t_param_global *)object_alloc(g_class);
    if (!g)
        return nullptr;
    g->defaults = defaults;
    g->colour_table = hashtab_new(0);
    // The values are bare arrays of doubles, not objects, so the table must not free them as such;
    // param_global_free_contents does it by hand.
    hashtab_flags(g->colour_table, CONTAINER_FLAG_DATA);
    g->colour_registrations = linklist_new();
    // Here the list does own its entries: freeing it frees the Registration records.
    linklist_flags(g->colour_registrations, CONTAINER_FLAG_MEMORY);
    g->colour_names = linklist_new();
    // The entries are symbols, which belong to the symbol table and must survive the list.
    linklist_flags(g->colour_names, CONTAINER_FLAG_DATA);
    object_parameter_init_color_list(g->colour_names);
    // Published through the symbol because object_parameter_color_get finds the table there and
    // not through the instance.
    S("tarsk_current_colors")->thing = (object *)g->colour_table;
    S("tarsk_color_list")->thing = (object *)g->colour_names;
    S("param_global_instance")->thing = &g->ob;
    g_instance = g;
    return g;
}

}  // namespace

void object_parameter_init_color_list(t_linklist *names)
{
    for (const HostColour &c : kHostColours)
        linklist_append(names, gensym(c.name));
}

// Writes three components and no alpha. For a null or unknown name rgb is left untouched.
long param_host_colour_builtin(symbol *name, double *rgb)
{
    for (const HostColour &c : kHostColours)
        if (name && std::strcmp(name->name, c.name) == 0) {
            rgb[0] = c.r;
            rgb[1] = c.g;
            rgb[2] = c.b;
            return 0;
        }
    return -1;
}

// The class is made once, but global_new runs on each call, which is how a start-up after a
// shutdown gets its tables back.
void param_global_init(void)
{
    if (!g_class) {
        kivclass *c = class_new("param_global", as_method(global_new), as_method(global_free),
                                sizeof(t_param_global), nullptr, ATOM_CANT, 0);
        class_addmethods(c, kMethods);
        class_register(_sym_nobox, c);
        g_class = c;
    }
    global_new();
}

// Before param_global_init has made the class the answer is null, so callers have to test it.
object *param_global_getinstance(void)
{
    if (!g_instance && g_class)
        global_new();
    return g_instance ? &g_instance->ob : nullptr;
}

// Works in two passes: first the table takes the new colours, then all registrations are applied
// again, including those whose colour was not in d. Names absent from d keep their earlier colour.
void param_global_colors_changed(object *instance, t_dictionary *d)
{
    auto *g = (t_param_global *)instance;
    if (!g || !g->colour_table || !d)
        return;
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &nkeys, &keys);
    for (long i = 0; i < nkeys; i++) {
        long n = 0;
        atom *av = nullptr;
        // A colour is four numbers; three take alpha 1.
        if (dictionary_getatoms(d, keys[i], &n, &av) != 0 || n < 3)
            continue;
        // The preset alpha survives when only three numbers come: 1 0.5 0 is stored as 1 0.5 0 1.
        // Atoms after the fourth are ignored.
        double rgba[4] = {0, 0, 0, 1};
        bool numbers = true;
        for (long k = 0; k < n && k < 4; k++) {
            // One atom that is not a number rejects the whole colour, and the previous record
            // stays as it was.
            if (atom_gettype(av + k) != ATOM_FLOAT && atom_gettype(av + k) != ATOM_LONG)
                numbers = false;
            rgba[k] = atom_getfloat(av + k);
        }
        if (!numbers)
            continue;
        // An existing record is overwritten in place; a new one is allocated only for a name seen
        // for the first time, so nothing has to be freed on a change.
        double *rec = table_colour(g, keys[i]);
        if (!rec) {
            rec = (double *)sysmem_newptrclear(4 * sizeof(double));
            if (!rec)
                continue;
            hashtab_storeflags(g->colour_table, keys[i], (object *)rec, CONTAINER_FLAG_DATA);
        }
        std::memcpy(rec, rgba, sizeof rgba);
    }
    if (keys)
        dictionary_freekeys(d, nkeys, keys);

    for (long i = 0; i < linklist_getsize(g->colour_registrations); i++) {
        auto *r = (Registration *)linklist_getindex(g->colour_registrations, i);
        // A registration under a name outside the host's list is passed over silently; the message
        // below is for a listed name that has no colour so far.
        if (linklist_objptr2index(g->colour_names, r->colorname) < 0)
            continue;
        const double *rgba = table_colour(g, r->colorname);
        if (!rgba) {
            cpost("missing colorname in ColorsChanged(): %s\n", r->colorname->name);
            continue;
        }
        apply_registration(g, r, rgba);
    }
}

// Sends the built-in colours down the same path as the host's, so registered attributes are
// restyled too. It overwrites the listed colours and leaves other names in the table alone.
void param_global_initializecolors(void)
{
    object *g = param_global_getinstance();
    t_dictionary *d = dictionary_new();
    if (!g || !d)
        return;
    for (const HostColour &c : kHostColours) {
        atom v[4];
        atom_setfloat(v, c.r);
        atom_setfloat(v + 1, c.g);
        atom_setfloat(v + 2, c.b);
        atom_setfloat(v + 3, 1.0);
        dictionary_appendatoms(d, gensym(c.name), 4, v);
    }
    param_global_colors_changed(g, d);
    // The table holds copies of the numbers, so the dictionary can go.
    object_free(d);
}

// Answers 0 in every case, so a caller cannot tell a refused registration from an accepted one.
// Duplicates are not looked for: of two entries for one attribute, the later is applied last and
// wins.
long class_parameter_register_default_color(kivclass *c, symbol *attrname, symbol *colorname)
{
    auto *g = (t_param_global *)param_global_getinstance();
    if (!g || !c || !attrname || !colorname)
        return 0;
    auto *r = (Registration *)sysmem_newptr(sizeof(Registration));
    if (!r)
        return 0;
    *r = {c, attrname, colorname};
    linklist_append(g->colour_registrations, r);
    // Applied at once, so a class registered after the host sent its colours does not wait for the
    // next change.
    apply_registration(g, r, table_colour(g, colorname));
    return 0;
}

// The current table goes first, the built-in colours second. The object argument is not used. An
// unknown name answers -1 with only the alpha written.
long object_parameter_color_get(object *, symbol *name, double *rgba)
{
    if (!rgba)
        return -1;
    symbol *tablesym = gensym("tarsk_current_colors");
    object *v = nullptr;
    if (name && tablesym->thing && hashtab_lookup((t_hashtab *)tablesym->thing, name, &v) == 0 &&
        v) {
        std::memcpy(rgba, v, 4 * sizeof(double));
        return 0;
    }
    rgba[3] = 1;
    return param_host_colour_builtin(name, rgba);
}

// Each pointer is cleared after its release, so a second call finds nothing to do and global_new
// can tell that a refill is due.
void param_global_free_contents(void)
{
    t_param_global *g = g_instance;
    if (!g)
        return;
    if (g->colour_registrations) {
        object_free(g->colour_registrations);
        g->colour_registrations = nullptr;
    }
    if (g->colour_table) {
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(g->colour_table, &n, &keys);
        // The records have to go while the table can still be asked for them.
        for (long i = 0; i < n; i++) {
            object *v = nullptr;
            if (hashtab_lookup(g->colour_table, keys[i], &v) == 0 && v)
                sysmem_freeptr(v);
        }
        if (keys)
            sysmem_freeptr(keys);
        hashtab_chuck(g->colour_table);
        g->colour_table = nullptr;
        // With the symbol cleared, object_parameter_color_get falls back on the built-in colours
        // instead of reading a released table.
        S("tarsk_current_colors")->thing = nullptr;
    }
    if (g->colour_names) {
        object_free(g->colour_names);
        g->colour_names = nullptr;
        S("tarsk_color_list")->thing = nullptr;
    }
}
