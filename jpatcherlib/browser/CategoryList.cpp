// CategoryList (CategoryList.h): filter runs of the object category data
// turned into the pickers' category records.

#include "jpatcherlib/browser/CategoryList.h"

#include "jpatcherlib/help/objectinfo.h"
#include "jpatcherlib/styles/paletteboxes.h"

#include "kiv/attr.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the pickers' category list from a filter run and owns the object infos in it. filter()
// sets the old list aside, sorts the names found, copies each category's entries into new records
// and takes over open flags by name. Only then does it free the old infos and the filter's table,
// since both are read while the new list is built. clear() and filter() share the freeing helper,
// because the records hold plain pointers that a vector would not release.
void free_infos(std::vector<CategoryInfo> &list)
{
    for (CategoryInfo &c : list)
        for (t_objectinfo *info : c.infos)
            object_free(info);
    list.clear();
}

symbol *entry_sym(t_dictionary *entry, const char *key)
{
    symbol *s = nullptr;
    dictionary_getsym(entry, gensym(key), &s);
    return s;
}

}  // namespace

void CategoryList::filter(objdata_filterfn fn, void *arg, long flags, long count, object **owners)
{
    // Kept until the open and shows-all flags have been carried over.
    std::vector<CategoryInfo> previous = std::move(categories);
    categories.clear();
    t_hashtab *table = objdata_performfilter(fn, arg, flags, count, owners);
    long n = 0;
    symbol **keys = nullptr;
    if (table)
        hashtab_getkeys(table, &n, &keys);
    // Without a table n is 0 and the range is empty, so the new list ends up empty.
    std::vector<symbol *> order(keys, keys + n);
    // "Basic" first, then by bytes, as the data's own sort puts them.
    std::sort(order.begin(), order.end(), [](symbol *a, symbol *b) {
        // If just one name is "Basic" it wins; otherwise bytes decide. "Data", "Audio", "Basic"
        // become "Basic", "Audio", "Data". Two equal names compare false, as std::sort requires.
        const bool ab = !std::strcmp(a->name, "Basic"), bb = !std::strcmp(b->name, "Basic");
        if (ab != bb)
            return ab;
        return std::strcmp(a->name, b->name) < 0;
    });
    for (symbol *name : order) {
        t_objcategory *record = nullptr;
        if (hashtab_lookup(table, name, (object **)&record) != 0 || !record)
            continue;
        CategoryInfo info;
        info.name = name;
        // Flags come from the list just before this run, so a category that drops out of one
        // filtering returns with the defaults, open and showing all.
        auto same = std::find_if(previous.begin(), previous.end(),
                                 [name](const CategoryInfo &p) { return p.name == name; });
        if (same != previous.end()) {
            info.open = same->open;
            info.showsAll = same->showsAll;
        }
        for (long i = 0, m = linklist_getsize(record->objects); i < m; i++) {
            auto *entry = (t_dictionary *)linklist_getindex(record->objects, i);
            t_objectinfo *o = objectinfo_new(entry_sym(entry, "name"), nullptr);
            // Skipping the whole entry keeps infos and looks the same length; readers use one
            // index for both.
            if (!o)
                continue;
            o->dragrole = _sym_object;
            o->digest = entry_sym(entry, "digest");
            PaletteLook look;
            look.pic = entry_sym(entry, "pic");
            look.action = entry_sym(entry, "palette_action");
            look.caption = entry_sym(entry, "palette_caption");
            // With no caption, caption and action become the same symbol: the action if there is
            // one, else the object's name. With a caption but no action, the caption stays and the
            // action becomes the name.
            if (!look.caption)
                look.caption = look.action = look.action ? look.action : o->name;
            if (!look.action)
                look.action = o->name;
            info.infos.push_back(o);
            info.looks.push_back(look);
        }
        categories.push_back(std::move(info));
    }
    if (keys)
        sysmem_freeptr(keys);
    // Pointers to infos from the earlier list are invalid after this.
    free_infos(previous);
    // The records, and the entries of owner items with them, go with the
    // table: everything kept was copied above.
    if (table)
        object_free(table);
}

void CategoryList::clear() { free_infos(categories); }

void CategoryList::names(long *count, symbol ***array) const
{
    if (count)
        *count = 0;
    if (array)
        *array = nullptr;
    // The outputs were cleared first, so a caller passing just one of them still gets a defined
    // result.
    if (categories.empty() || !count || !array)
        return;
    *array = (symbol **)sysmem_newptr(long(categories.size() * sizeof(symbol *)));
    // A failed allocation reports no names, since count is raised only after the array is filled.
    if (!*array)
        return;
    for (size_t i = 0; i < categories.size(); i++)
        (*array)[i] = categories[i].name;
    *count = (long)categories.size();
}

void categorylist_addsavedattr(kivclass *c, const char *name, symbol *type, long offset,
                               method setter)
{
    // The attribute is added before its "save" mark, which is attached to it by name.
    paletteboxes::add_attr(c, attr_offset_new(name, type, 0, nullptr, setter, offset));
    class_attr_addattr_parse(c, gensym(name), "save", _sym_long, 0, "1");
}
