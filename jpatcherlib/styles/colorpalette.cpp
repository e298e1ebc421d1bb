// Colour palettes ("colorpalette", "nobox"): the swatch colours of the
// colour popup. They are read at start-up from the palette patcher files
// (".kivpat") in the "palettes" folders of packages; each is kept for the
// colour attribute it names, and one may be marked the default, which every
// other attribute gets. The built-in "Standard" palette is the default when
// no file claims it. Palettes live until the program quits. Main thread.
//
// A palette file is a patcher whose boxes carry the palette: every box with
// a "bgcolor" adds that colour (at most kPaletteMax of them), and boxes
// named by "varname" give its settings in their "text": "attrname",
// "label", "user" and "default".

#include "jpatcherlib/styles/colorpopup_internal.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jsonfile.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/projects.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

kivclass *g_class = nullptr;

// Six columns of hues, darker row by row, then a row of greys.
constexpr unsigned kStandard[30] = {
    0xB36AE2, 0xEC5D57, 0xF39019, 0xF5D328, 0x70BF41, 0x51A7F9, 0x77419B, 0xC82506,
    0xDE6A10, 0xDCBD23, 0x00882B, 0x0365C0, 0x5F327C, 0x861001, 0xBD5B0C, 0xC3971A,
    0x0B5D18, 0x164F86, 0x3B1F4E, 0x570706, 0x924607, 0xA37512, 0x054109, 0x001452,
    0xFFFFFF, 0xDCDEE0, 0xA6AAA9, 0x53585F, 0x3D4147, 0x000000,
};

// Every palette in label order, and the ones registered by attribute key
// ("default" among them). The list owns the palettes.
struct Palettes {
    std::vector<t_colorpalette *> sorted;
    std::map<symbol *, t_colorpalette *> byKey;
};

Palettes &palettes()
{
    static Palettes *p = new Palettes;
    return *p;
}

t_colorpalette *palette_new(void)
{
    colorpalette_initclass();
    auto *p = (t_colorpalette *)object_alloc(g_class);
    if (!p)
        return nullptr;
    p->attrname = p->filename = _sym_nothing;
    p->label = _sym_nothing;
    p->user = p->isdefault = 0;
    p->count = p->capacity = 0;
    p->colours = nullptr;
    return p;
}

void palette_free(t_colorpalette *p)
{
    sysmem_freeptr(p->colours);
    p->colours = nullptr;
    p->count = p->capacity = 0;
}

// Colours past the bound are dropped; the array grows by doubling.
void palette_add(t_colorpalette *p, const t_jrgba &c)
{
    if (p->count >= kPaletteMax)
        return;
    if (p->count == p->capacity) {
        const long grown = std::min(kPaletteMax, p->capacity ? p->capacity * 2 : 32);
        auto *bigger = (t_jrgba *)sysmem_resizeptr(p->colours, (t_ptr_size)grown * sizeof(t_jrgba));
        if (!bigger)
            return;
        p->colours = bigger;
        p->capacity = grown;
    }
    p->colours[p->count++] = c;
}

void palette_numcolors(t_colorpalette *p, long *out)
{
    if (out)
        *out = p->count;
}

void palette_getnthcolor(t_colorpalette *p, long index, t_jrgba *out)
{
    if (out)
        *out = colorpalette_colour(p, index);
}

// Four numbers, else white.
t_jrgba box_colour(t_dictionary *box)
{
    long count = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(box, _sym_bgcolor, &count, &av) != 0 || count < 4 || !av)
        return {1, 1, 1, 1};
    for (long i = 0; i < 4; ++i)
        if (atom_gettype(av + i) != ATOM_LONG && atom_gettype(av + i) != ATOM_FLOAT)
            return {1, 1, 1, 1};
    return {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
}

// A box's "text" as a symbol (numbers in their text form), or null.
symbol *box_text(t_dictionary *box)
{
    atom a;
    if (dictionary_getatom(box, _sym_text, &a) != 0)
        return nullptr;
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a);
    if (atom_gettype(&a) == ATOM_LONG)
        return gensym(std::to_string((long long)atom_getlong(&a)).c_str());
    return nullptr;
}

long box_number(t_dictionary *box)
{
    atom a;
    if (dictionary_getatom(box, _sym_text, &a) != 0)
        return 0;
    if (atom_gettype(&a) == ATOM_LONG || atom_gettype(&a) == ATOM_FLOAT)
        return (long)atom_getlong(&a);
    if (atom_gettype(&a) == ATOM_SYM)
        return std::strtol(atom_getsym(&a)->name, nullptr, 10);
    return 0;
}

void read_box(t_colorpalette *p, t_dictionary *box, bool &labelled)
{
    if (dictionary_hasentry(box, _sym_bgcolor)) {
        palette_add(p, box_colour(box));
        return;
    }
    symbol *varname = nullptr;
    if (dictionary_getsym(box, _sym_varname, &varname) != 0 || !varname)
        return;
    symbol *text = box_text(box);
    if (varname == _sym_attrname) {
        p->attrname = text ? text : _sym_nothing;
    } else if (varname == _sym_label) {
        p->label = text ? text : symbol_unique();
        labelled = true;
    } else if (varname == _sym_user) {
        p->user = box_number(box);
    } else if (varname == _sym_default) {
        p->isdefault = box_number(box);
    }
}

// A palette stands in the list, and under its key and "default" as it
// asks; a later one replaces an earlier one under the same key.
void palette_register(t_colorpalette *p)
{
    Palettes &all = palettes();
    all.sorted.push_back(p);
    if (p->attrname && p->attrname != _sym_nothing)
        all.byKey[p->attrname] = p;
    if (p->isdefault)
        all.byKey[_sym_default] = p;
}

t_colorpalette *standard_palette(void)
{
    t_colorpalette *p = palette_new();
    if (!p)
        return nullptr;
    p->label = gensym_tr("Standard");
    p->isdefault = 1;
    for (unsigned rgb : kStandard)
        palette_add(p, {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                        (rgb & 0xff) / 255.0, 1.0});
    return p;
}

// The palette files of one folder, in name order so that every start reads
// them alike.
void read_folder(short path)
{
    t_folderstate *state = path_openfolder(path);
    if (!state)
        return;
    std::vector<std::string> names;
    char name[KIV_PATH_MAX];
    t_fourcc type = 0;
    while (path_foldernextfile(state, &type, name, 0))
        if (std::strstr(name, ".kivpat"))
            names.emplace_back(name);
    path_closefolder(state);
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
        if (t_colorpalette *p = colorpalette_read(n.c_str(), path))
            palette_register(p);
}

bool loaded = false;

}  // namespace

t_jrgba colorpalette_colour(const t_colorpalette *p, long index)
{
    if (!p || index < 0 || index >= p->count)
        return {1, 1, 1, 1};
    return p->colours[index];
}

t_colorpalette *colorpalette_read(const char *filename, short path)
{
    t_dictionary *d = nullptr;
    if (!filename || dictionary_read(filename, path, &d) != 0 || !d)
        return nullptr;
    t_dictionary *patcher = nullptr;
    long count = 0;
    atom *boxes = nullptr;
    if (dictionary_getdictionary(d, _sym_patcher, (object **)&patcher) != 0 || !patcher ||
        dictionary_getatoms(patcher, _sym_boxes, &count, &boxes) != 0) {
        object_free(d);
        return nullptr;
    }
    t_colorpalette *p = palette_new();
    if (!p) {
        object_free(d);
        return nullptr;
    }
    bool labelled = false;
    for (long i = 0; i < count; ++i) {
        if (atom_gettype(boxes + i) != ATOM_OBJ)
            continue;
        auto *element = (t_dictionary *)atom_getobj(boxes + i);
        t_dictionary *box = nullptr;
        if (!element || object_classname(element) != _sym_dictionary ||
            dictionary_getdictionary(element, _sym_box, (object **)&box) != 0 || !box ||
            object_classname(box) != _sym_dictionary)
            continue;
        read_box(p, box, labelled);
    }
    // A palette without a label still needs one of its own in the menu.
    if (!labelled)
        p->label = symbol_unique();
    p->filename = gensym(filename);
    object_free(d);
    return p;
}

void colorpalette_load(t_linklist *folders)
{
    Palettes &all = palettes();
    for (t_colorpalette *p : all.sorted)
        object_free(p);
    all.sorted.clear();
    all.byKey.clear();
    loaded = true;
    if (folders)
        for (long i = 0, n = linklist_getsize(folders); i < n; ++i)
            read_folder((short)(intptr_t)linklist_getindex(folders, i));
    if (!all.byKey.count(_sym_default))
        if (t_colorpalette *standard = standard_palette()) {
            all.sorted.push_back(standard);
            all.byKey[_sym_default] = standard;
        }
    std::stable_sort(all.sorted.begin(), all.sorted.end(),
                     [](const t_colorpalette *a, const t_colorpalette *b) {
                         return std::strcmp(a->label->name, b->label->name) < 0;
                     });
}

const std::vector<t_colorpalette *> &colorpalette_list(void)
{
    if (!loaded)
        colorpalette_loadpackages();
    return palettes().sorted;
}

t_colorpalette *colorpalette_for(symbol *attrname)
{
    if (!loaded)
        colorpalette_loadpackages();
    const auto &byKey = palettes().byKey;
    if (attrname && attrname != _sym_nothing) {
        auto it = byKey.find(attrname);
        if (it != byKey.end())
            return it->second;
    }
    return byKey.at(_sym_default);
}

void colorpalette_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("colorpalette", nullptr, as_method(palette_free),
                            sizeof(t_colorpalette), nullptr, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"numcolors", as_method(palette_numcolors), ATOM_CANT},
        {"getnthcolor", as_method(palette_getnthcolor), ATOM_CANT},
    };
    class_addmethods(c, messages);
    struct Attr {
        const char *name;
        symbol *type;
        long offset;
    } const attrs[] = {
        {"attrname", _sym_symbol, (long)offsetof(t_colorpalette, attrname)},
        {"label", _sym_symbol, (long)offsetof(t_colorpalette, label)},
        {"filename", _sym_symbol, (long)offsetof(t_colorpalette, filename)},
        {"user", _sym_long, (long)offsetof(t_colorpalette, user)},
        {"default", _sym_long, (long)offsetof(t_colorpalette, isdefault)},
    };
    for (const Attr &a : attrs)
        if (t_attr *attr = attr_offset_new(a.name, a.type, 0, nullptr, nullptr, a.offset))
            if (class_addattr(c, (object *)attr) != 0)
                object_free(attr);
    class_register(_sym_nobox, c);
    g_class = c;
}

void colorpalette_loadpackages(void)
{
    t_linklist *folders = packages_createsubpathlist("palettes", 1);
    colorpalette_load(folders);
    if (folders)
        object_free(folders);
}
