// The project's attributes, one table: the switches and annotation the
// Project Inspector shows (category "Project"), the device's type and
// read-only flag, and the invisible name, document path and plug-in volume,
// which the project keeps and no one may set from outside. The values live
// in the project's state; a change is written back to the project's
// document like any other edit. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace kivproject {

namespace {

// Not settable from outside: the value is the project's own.
constexpr long kOwnValue = ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET;

long answer_long(long *argc, atom **argv, long value)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    atom_setlong(*argv, value);
    return 0;
}

long answer_sym(long *argc, atom **argv, symbol *value)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    atom_setsym(*argv, value ? value : _sym_nothing);
    return 0;
}

bool State::*flag_of(symbol *name)
{
    static const struct {
        const char *name;
        bool State::*field;
    } kFlags[] = {
        {"autoorganize", &State::autoorganize},
        {"hideprojectwindow", &State::hideprojectwindow},
        {"showdependencies", &State::showdependencies},
        {"autolocalize", &State::autolocalize},
        {"readonly", &State::readonly},
    };
    for (const auto &f : kFlags)
        if (!strcmp(f.name, name->name))
            return f.field;
    return nullptr;
}

long get_flag(t_project *p, t_attr *a, long *argc, atom **argv)
{
    bool State::*field = flag_of(a->name);
    return answer_long(argc, argv, field && p->state->*field ? 1 : 0);
}

// Stores the switch; keeping the folder organized starts (or stops) at once.
long set_flag(t_project *p, t_attr *a, long argc, atom *argv)
{
    bool State::*field = flag_of(a->name);
    if (!field || argc < 1 || !argv)
        return -1;
    p->state->*field = atom_getlong(argv) != 0;
    if (field == &State::autoorganize)
        project_organize_setup(&p->ob, 0);
    touched(p);
    return 0;
}

// Off: the implicit items go. On (from off): they are gathered again from
// every patcher's saved dependencies.
long set_showdependencies(t_project *p, t_attr *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    const bool on = atom_getlong(argv) != 0;
    State &s = *p->state;
    if (on && s.showdependencies)
        return 0;
    s.showdependencies = on;
    remove_implicit_items(p);
    if (on) {
        std::vector<Item *> patchers;
        for (auto &it : s.items[0])
            patchers.push_back(it.get());
        for (Item *item : patchers)
            gather_dependencies(p, item);
    }
    request_refresh(p);
    touched(p);
    return 0;
}

long get_browsertext(t_project *p, t_attr *, long *argc, atom **argv)
{
    return answer_sym(argc, argv, p->state->browsertext);
}

long set_browsertext(t_project *p, t_attr *, long argc, atom *argv)
{
    symbol *text = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    p->state->browsertext = text ? text : _sym_nothing;
    touched(p);
    return 0;
}

// The device type is chosen by index: 1 audio, 2 MIDI, 3 instrument; any
// other index is none.
long get_akvdtype(t_project *p, t_attr *, long *argc, atom **argv)
{
    return answer_long(argc, argv, p->state->akvdtype);
}

long set_akvdtype(t_project *p, t_attr *, long argc, atom *argv)
{
    long index = argc > 0 && argv ? (long)atom_getlong(argv) : 0;
    p->state->akvdtype = index >= 1 && index <= 3 ? index : 0;
    touched(p);
    return 0;
}

long get_name(t_project *p, t_attr *, long *argc, atom **argv)
{
    return answer_sym(argc, argv, p->name);
}

// The document's full path name in the project folder, or the empty symbol
// for a project without a folder.
long get_filepath(t_project *p, t_attr *, long *argc, atom **argv)
{
    short own = project_getprojectfolder(&p->ob);
    char docname[KIV_PATH_MAX];
    std::snprintf(docname, sizeof docname, "%s.kivproj", p->name->name);
    char full[KIV_PATH_MAX] = "";
    if (!own || path_toabsolutesystempath(own, docname, full) != 0)
        full[0] = 0;
    return answer_sym(argc, argv, gensym(full));
}

long get_pluginvol(t_project *p, t_attr *, long *argc, atom **argv)
{
    return answer_long(argc, argv, p->state->pluginvol);
}

long refuse(t_project *, t_attr *, long, atom *) { return -1; }

struct Row {
    const char *name, *type;
    long flags;
    method get, set;
    const char *label;  // null: invisible
    const char *style;
    bool save;
};

const Row kRows[] = {
    {"autoorganize", "char", 0, as_method(get_flag), as_method(set_flag),
     "Keep Project Folder Organized", "onoff", false},
    {"hideprojectwindow", "char", 0, as_method(get_flag), as_method(set_flag),
     "Hide Project Window After Opening", "onoff", false},
    {"showdependencies", "char", 0, as_method(get_flag), as_method(set_showdependencies),
     "Show Patcher Dependencies", "onoff", false},
    {"autolocalize", "char", 0, as_method(get_flag), as_method(set_flag),
     "Always Localize Project Items", "onoff", false},
    {"browsertext", "symbol", 0, as_method(get_browsertext), as_method(set_browsertext),
     "Annotation", "text_onesymbol", true},
    {"name", "symbol", kOwnValue, as_method(get_name), as_method(refuse), nullptr, nullptr, false},
    {"filepath", "symbol", kOwnValue, as_method(get_filepath), as_method(refuse), nullptr, nullptr,
     false},
    {"akvdtype", "long", 0, as_method(get_akvdtype), as_method(set_akvdtype),
     "Kiv for Tarsk Device Type", "enumindex", true},
    {"pluginvol", "long", kOwnValue, as_method(get_pluginvol), as_method(refuse), nullptr, nullptr,
     false},
    {"readonly", "char", 0, as_method(get_flag), as_method(set_flag),
     "Kiv for Tarsk Device is read only", "onoff", true},
};

}  // namespace

void remove_implicit_items(t_project *p)
{
    for (bool again = true; again;) {
        again = false;
        for (auto &list : p->state->items)
            for (auto &it : list)
                if (!it->explicit_) {
                    free_item(p, it.get());
                    again = true;
                    break;
                }
    }
}

void project_addattributes(kivclass *c)
{
    for (const Row &r : kRows) {
        t_attr *a = attribute_new(r.name, gensym(r.type), r.flags, r.get, r.set);
        if (!a || class_addattr(c, (object *)a) != 0)
            continue;
        symbol *name = gensym(r.name);
        if (!r.label) {
            class_attr_addattr_parse(c, name, "invisible", _sym_long, 0, "1");
            continue;
        }
        class_attr_addattr_format(c, name, "label", _sym_symbol, 0, "s", gensym_tr(r.label));
        class_attr_addattr_parse(c, name, "category", _sym_symbol, 0, "Project");
        class_attr_addattr_parse(c, name, "style", _sym_symbol, 0, r.style);
        if (r.save)
            class_attr_addattr_parse(c, name, "save", _sym_long, 0, "1");
    }
    atom types[4];
    const char *names[4] = {"None", "Audio", "MIDI", "Instrument"};
    for (int i = 0; i < 4; i++)
        atom_setsym(types + i, gensym_tr(names[i]));
    class_attr_addattr_atoms(c, gensym("akvdtype"), "enumvals", _sym_symbol, 0, 4, types);
}

}  // namespace kivproject
