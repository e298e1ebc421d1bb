// The style popup menu that the inspector, the format palette and box menus
// show to choose an object's style: "No Style", then the local styles of the
// object's patcher, the library styles and the factory styles, each section
// under its header. Item ids carry the section (2000 local, 4000 library,
// 6000 factory, plus the index in the section's sorted names) ORed with the
// caller's base value; rows count separators and headers. Main thread only.

#include "jpatcherlib/styles/style_internal.h"

#include "kiv/commonsyms.h"
#include "kiv/jpopupmenu.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

enum : long { kNoStyle = 1, kLocal = 2000, kLibrary = 4000, kFactory = 6000 };

// The local styles of the object's patcher; with null, the library styles.
// An object in no patcher has no local styles.
std::vector<symbol *> names_of(object *x)
{
    if (x && !style_getowner(x))
        return {};
    return style_names([x](long *n, symbol ***names) { style_getlocalnames(x, n, names); });
}

std::vector<symbol *> factory_names() { return style_names(style_getfactorynames); }

// "name (based on parent)" for a style with a parent, else the name; in
// one buffer that the next call overwrites.
const char *display_text(t_style *s, symbol *name)
{
    static std::string text;
    text = name ? name->name : "";
    if (s && s->parentstyle && s->parentstyle != _sym_nothing) {
        const char *fmt = translation_checkedformat("%s (%s %s)");
        std::vector<char> buf(text.size() + std::string(s->parentstyle->name).size() + 256);
        std::snprintf(buf.data(), buf.size(), fmt, text.c_str(), str_tr("based on"),
                      s->parentstyle->name);
        text = buf.data();
    }
    return text.c_str();
}

symbol *pick(const std::vector<symbol *> &names, long index)
{
    return index >= 0 && index < (long)names.size() ? names[(size_t)index] : nullptr;
}

}  // namespace

KIV_EXPORT const char *style_getdisplayname(symbol *name)
{
    return display_text(name ? style_lookup(nullptr, name) : nullptr, name);
}

KIV_EXPORT t_jpopupmenu *style_getmenu(object *x, symbol *current, long base, long *marked,
                                       long *section)
{
    if (!x)
        return nullptr;
    long mark = -1, sect = 0, rows = 0;
    if (!current)
        current = _sym_nothing;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return nullptr;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    bool nostyle = false;
    auto add_nostyle = [&] {
        if (nostyle)
            return;
        nostyle = true;
        if (current == _sym_nothing)
            mark = rows;
        jpopupmenu_additem(menu, (int)(base | kNoStyle), str_tr("No Style"), nullptr, 0, 0,
                           nullptr);
        jpopupmenu_addseperator(menu);
        rows += 2;
    };
    auto add_header = [&](const char *text) {
        jpopupmenu_addheader(menu, str_tr(text));
        rows++;
    };

    // A local style's text names its own parent: the one the object sees.
    const std::vector<symbol *> local = names_of(x);
    if (!local.empty()) {
        add_nostyle();
        add_header("Local Styles:");
        for (size_t i = 0; i < local.size(); i++) {
            const bool checked = local[i] == current;
            if (checked) {
                mark = rows;
                sect = 1;
            }
            jpopupmenu_additem(menu, (int)((kLocal + (long)i) | base),
                               display_text(style_lookup(x, local[i]), local[i]), nullptr, checked,
                               0, nullptr);
            rows++;
        }
    }
    const std::vector<symbol *> library = names_of(nullptr);
    if (!library.empty()) {
        add_nostyle();
        add_header("Library Styles:");
        for (size_t i = 0; i < library.size(); i++) {
            jpopupmenu_additem(menu, (int)((kLibrary + (long)i) | base),
                               style_getdisplayname(library[i]), nullptr, 0, 0, nullptr);
            rows++;
        }
    }
    const std::vector<symbol *> factory = factory_names();
    if (!factory.empty()) {
        add_nostyle();
        add_header("Factory Styles:");
        for (size_t i = 0; i < factory.size(); i++) {
            const bool checked = factory[i] == current;
            if (checked) {
                mark = rows;
                sect = 1 + (local.empty() ? 0 : 1) + (library.empty() ? 0 : 1);
            }
            jpopupmenu_additem(menu, (int)((kFactory + (long)i) | base), factory[i]->name, nullptr,
                               checked, 0, nullptr);
            rows++;
        }
    }
    if (marked)
        *marked = mark;
    if (section)
        *section = sect;
    return menu;
}

KIV_EXPORT void style_handlemenu(object *x, long id, symbol **name)
{
    if (!name)
        return;
    *name = nullptr;
    if (id >= kFactory) {
        *name = pick(factory_names(), id - kFactory);
    } else if (id >= kLibrary) {
        symbol *chosen = pick(names_of(nullptr), id - kLibrary);
        // Using a library style copies it into the object's patcher, maybe
        // under a new name.
        if (chosen && style_uselibrary(x, &chosen))
            *name = chosen;
    } else if (id >= kLocal) {
        *name = pick(names_of(x), id - kLocal);
    } else if (id >= 0) {
        *name = _sym_nothing;
    }
}
