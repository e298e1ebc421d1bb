// The quick reference: item texts of a box's attributes and messages for the
// patcher view's menus, help for a hovered item in the clue window, and the
// object list's item ids. The check-box icons are loaded once from the
// "interfaces" folder and copied for each listing. Main thread.

#include "kiv/quickref.h"

#include "jpatcherlib/reference/atoms_text.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jpopupmenu.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kMaxItems = 512;
constexpr int kIcon = 12;
// Ids of the object list: 200 a category, the first taken by none.
constexpr long kIdsPerCategory = 200;

symbol *S(const char *s) { return gensym(s); }

std::string atoms_text(long argc, atom *argv) { return reference_atoms_text(argc, argv, 1); }

symbol *attr_sym(object *o, symbol *name, const char *attrattr)
{
    long argc = 0;
    atom *argv = nullptr;
    symbol *s = nullptr;
    if (object_attr_attr_getvalueof(o, name, S(attrattr), &argc, &argv) == 0 && argc > 0 &&
        argv[0].type == ATOM_SYM)
        s = argv[0].value.sym;
    sysmem_freeptr(argv);
    return s;
}

// The value as text: at most four values and 32 characters; for an
// enumeration index also the label it stands for.
std::string value_text(object *o, symbol *name)
{
    long argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(o, name, &argc, &argv) != 0 || argc <= 0) {
        sysmem_freeptr(argv);
        return {};
    }
    std::string text = atoms_text(std::min<long>(argc, 4), argv);
    if (text.size() > 32)
        text.resize(32);
    symbol *style = attr_sym(o, name, "style");
    if (style == S("enumindex") && (argv[0].type == ATOM_LONG)) {
        long ec = 0;
        atom *ev = nullptr;
        const long index = (long)atom_getlong(argv);
        if (object_attr_attr_getvalueof(o, name, S("enumvals"), &ec, &ev) == 0 && index >= 0 &&
            index < ec)
            text += ": " + atoms_text(1, ev + index);
        sysmem_freeptr(ev);
    }
    sysmem_freeptr(argv);
    return text;
}

t_jsurface *checkbox_icon(bool on)
{
    static t_jsurface *images[2] = {nullptr, nullptr};
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        short folder = 0;
        if (path_sysnameinpath("interfaces", &folder) == 0) {
            images[0] = jgraphics_image_surface_create_from_file("offcheckbox.png", folder);
            images[1] = jgraphics_image_surface_create_from_file("oncheckbox.png", folder);
        }
    }
    t_jsurface *image = images[on ? 1 : 0];
    if (!image)
        return nullptr;
    t_jsurface *copy = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kIcon, kIcon);
    t_jgraphics *g = copy ? jgraphics_create(copy) : nullptr;
    if (g) {
        t_rect all = {0, 0, (double)kIcon, (double)kIcon};
        jgraphics_image_surface_draw(g, image, all, all);
        jgraphics_destroy(g);
    }
    return copy;
}

// A colour with alpha below 1 shows it opaque in the upper-left triangle
// and as it is in the lower-right one, so that the transparency shows.
t_jsurface *colour_icon(const t_jrgba &c)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kIcon, kIcon);
    t_jgraphics *g = s ? jgraphics_create(s) : nullptr;
    if (!g)
        return s;
    if (c.alpha >= 1) {
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle(g, 0, 0, kIcon, kIcon);
        jgraphics_fill(g);
    } else {
        const t_jrgba opaque = {c.red, c.green, c.blue, 1};
        jgraphics_set_source_jrgba(g, &opaque);
        jgraphics_move_to(g, 0, 0);
        jgraphics_line_to(g, kIcon, 0);
        jgraphics_line_to(g, 0, kIcon);
        jgraphics_close_path(g);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_move_to(g, kIcon, 0);
        jgraphics_line_to(g, kIcon, kIcon);
        jgraphics_line_to(g, 0, kIcon);
        jgraphics_close_path(g);
        jgraphics_fill(g);
    }
    jgraphics_destroy(g);
    return s;
}

object *object_of(object *box)
{
    object *o = jbox_get_object(box);
    return o ? o : box;
}

template <typename T> T *copy_array(const std::vector<T> &v)
{
    if (v.empty())
        return nullptr;
    auto *a = (T *)sysmem_newptr((t_ptr_size)(v.size() * sizeof(T)));
    if (a)
        std::copy(v.begin(), v.end(), a);
    return a;
}

const char *arg_type(char type)
{
    switch (type) {
    case 1:
        return "int";
    case 2:
        return "float";
    case 3:
    case 7:
        return "symbol";
    case 5:
        return "int [0]";
    case 6:
        return "float [0.0]";
    case 8:
        return "variable";
    default:
        return nullptr;
    }
}

std::string first_word(const char *text)
{
    std::string s = text ? text : "";
    return s.substr(0, s.find(' '));
}

const char *description_in(t_dictionary *info, symbol *section, symbol *name)
{
    object *part = nullptr, *item = nullptr;
    const char *text = nullptr;
    if (info && dictionary_getdictionary(info, section, &part) == 0 && part &&
        dictionary_getdictionary((t_dictionary *)part, name, &item) == 0 && item &&
        dictionary_getstring((t_dictionary *)item, S("description"), &text) == 0 && text && *text)
        return text;
    return nullptr;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void jbox_quickref_enumerate_attributes(object *box, long *count, symbol ***items,
                                                   t_jsurface ***icons)
{
    *count = 0;
    *items = nullptr;
    if (icons)
        *icons = nullptr;
    if (!box || jbox_getnuminlets(box) <= 0)
        return;
    object *o = object_of(box);
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(o, &n, &names);
    symbolarray_sort(n, names);
    std::vector<symbol *> texts;
    std::vector<t_jsurface *> images;
    for (long i = 0; i < n && (long)texts.size() < kMaxItems; i++) {
        symbol *name = names[i];
        if (!object_attr_get(o, name) || !object_attr_usercanset(o, name) ||
            object_attr_attr_getlong(o, name, S("invisible")) ||
            object_attr_attr_getlong(o, name, S("hidefromquickref")) ||
            object_attr_attr_getlong(o, name, S("jboxattr")))
            continue;
        const bool readable = object_attr_usercanget(o, name) != 0;
        symbol *style = attr_sym(o, name, "style");
        std::string text = name->name;
        t_jsurface *icon = nullptr;
        if (style == S("onoff")) {
            icon = checkbox_icon(readable && object_attr_getlong(o, name) != 0);
        } else if (style == S("rgb") || style == S("rgba")) {
            t_jrgba c = {0, 0, 0, 1};
            if (readable)
                object_attr_getjrgba(o, name, &c);
            icon = colour_icon(c);
        } else if (readable) {
            const std::string value = value_text(o, name);
            if (!value.empty())
                text += " (" + value + ")";
        }
        if (!readable)
            text += " (set)";
        texts.push_back(gensym(text.c_str()));
        images.push_back(icon);
    }
    sysmem_freeptr(names);
    *count = (long)texts.size();
    *items = copy_array(texts);
    if (icons)
        *icons = copy_array(images);
    else
        for (t_jsurface *s : images)
            jgraphics_surface_destroy(s);
}

KIV_EXPORT void jbox_quickref_enumerate_messages(object *box, long *count, symbol ***items, long)
{
    *count = 0;
    *items = nullptr;
    if (!box || jbox_getnuminlets(box) <= 0)
        return;
    object *o = object_of(box);
    kivclass *c = object_class(o);
    t_linklist *entries = nullptr;
    if (!c || object_refpage_messlist(c, o, c->message_list, (long)c->message_count, &entries, 0) ||
        !entries)
        return;
    linklist_sort(entries, object_refpage_messlist_sort);
    std::vector<std::string> texts;
    for (long i = 0, n = linklist_getsize(entries); i < n; i++) {
        auto *entry = (messlist *)linklist_getindex(entries, i);
        std::string text = std::string(entry->selector->name) + " ";
        std::string args;
        for (int k = 0; k < 8 && entry->types[k]; k++)
            if (const char *t = arg_type(entry->types[k]))
                args += (args.empty() ? "" : ", ") + std::string(t);
        if (!args.empty())
            text += "[" + args + "]";
        texts.push_back(text);
    }
    linklist_chuck(entries);
    std::sort(texts.begin(), texts.end());
    std::vector<symbol *> syms;
    for (const std::string &t : texts)
        if ((long)syms.size() < kMaxItems)
            syms.push_back(gensym(t.c_str()));
    *count = (long)syms.size();
    *items = copy_array(syms);
}

KIV_EXPORT void jbox_quickref_trackitem(object *box, symbol *item, symbol *section,
                                        void *itemcomponent)
{
    const std::string word = first_word(item ? item->name : nullptr);
    if (!box || word.empty()) {
        jclue_clear();
        return;
    }
    object *o = object_of(box);
    symbol *name = gensym(word.c_str());
    symbol *label = nullptr;
    if (section == S("attributes")) {
        object *holder = object_attr_get(o, name) ? o : object_attr_get(box, name) ? box : nullptr;
        if (holder)
            label = attr_sym(holder, name, "label");
    }
    const char *description =
        description_in(object_refpage_get_class_info(object_class(o)), section, name);
    if (!description && o != box)
        description =
            description_in(object_refpage_get_class_info(object_class(box)), section, name);
    if (!description) {
        if (t_dictionary *d = object_refpage_get_fallback_dictionary_item(o, section, name)) {
            const char *text = nullptr;
            if (dictionary_getstring(d, S("description"), &text) == 0 && text && *text)
                description = text;
        }
    }
    if (description) {
        jclue_writetext(0, name->name, description);
        if (label && itemcomponent)
            jpopupmenu_setitemtooltip(itemcomponent, label->name);
    } else if (label && *label->name) {
        jclue_writetext(0, name->name, label->name);
    } else {
        jclue_clear();
    }
}

KIV_EXPORT long jbox_objectlist_itemid(long category, long index)
{
    if (category < 0 || index < 0 || index >= kIdsPerCategory - 1)
        return 0;
    return 1 + kIdsPerCategory * category + index;
}

KIV_EXPORT long jbox_objectlist_decodeid(long id, long *category, long *index)
{
    if (id < 1)
        return -1;
    const long i = id / kIdsPerCategory, j = id - kIdsPerCategory * i - 1;
    if (j < 0)
        return -1;
    if (category)
        *category = i;
    if (index)
        *index = j;
    return 0;
}

KIV_END_C
