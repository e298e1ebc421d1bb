// The categories an object picker shows ("iconpalette", "obc"): one record
// per category that passed the picker's last filter, in display order
// ("Basic" first, then by bytes), each with one "obc_objectinfo" record per
// class and the class's entry of the object category data. The open and
// shows-all flags of a category carry over by name from one filtering to
// the next. The list owns its object infos and copies what it needs of the
// entries (a filter run's own entries go with the run). Main thread.
#pragma once

#include "kiv/objdata.h"
#include "kiv/types.h"

#include <map>
#include <vector>

struct t_objectinfo;

// How a class shows in the icon palette: its picture, its caption and the
// name its icon stands for (the box made from it).
struct PaletteLook {
    symbol *pic = nullptr;  // null: the generic object picture
    symbol *caption = nullptr, *action = nullptr;
};

struct CategoryInfo {
    symbol *name = nullptr;
    std::vector<t_objectinfo *> infos;
    std::vector<PaletteLook> looks;  // one per info
    bool open = true, showsAll = true;
};

class CategoryList
{
public:
    CategoryList() = default;
    ~CategoryList() { clear(); }

    // Runs the filter over the object category data and replaces the list.
    void filter(objdata_filterfn fn, void *arg, long flags, long count, object **owners);
    void clear();

    const std::vector<CategoryInfo> &get() const noexcept { return categories; }
    std::vector<CategoryInfo> &get() noexcept { return categories; }
    // The names in display order in a new array the caller frees
    // (sysmem_freeptr); count 0 and no array when there are none.
    void names(long *count, symbol ***array) const;

private:
    std::vector<CategoryInfo> categories;

    CategoryList(const CategoryList &) = delete;
    CategoryList &operator=(const CategoryList &) = delete;
};

// Which sections a kind of picker had open, by category name, kept for
// every picker of that kind for the life of the program.
class DisclosureTable
{
public:
    void save(symbol *category, bool open)
    {
        if (category)
            table[category] = open;
    }
    // 1 open, 0 closed, -1 never saved.
    long state(symbol *category) const
    {
        auto it = table.find(category);
        return it == table.end() ? -1 : it->second ? 1 : 0;
    }

private:
    std::map<symbol *, bool> table;
};

// An attribute of a picker box that its document saves.
void categorylist_addsavedattr(kivclass *c, const char *name, symbol *type, long offset,
                               method setter = nullptr);
