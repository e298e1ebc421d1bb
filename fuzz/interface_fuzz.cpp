// The interface definition reader on arbitrary bytes: any file either builds
// its commands, menus, colours and menu bar or is refused with a console
// line. Whatever was built can then be updated and its commands run by id
// without a crash: menus that name each other, long lists, odd shortcuts and
// numbers where names belong are all taken safely.

#include "support/prefs_home.h"

#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jtoolbar.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const short path = kiv_fuzz::input_in_settings("fuzz.json", data, size);
    if (!path)
        return 0;
    jmenu_interface_fromfile("fuzz.json", path);
    // Toolbar items of whatever was built: their names, labels and status,
    // and a plain click where the command's target is unbound.
    for (const char *name : {"f_bar", ""})
        if (t_jtoolbar *toolbar = jtoolbar_lookup(gensym(name)))
            for (long i = 0; i < jtoolbar_getitemcount(toolbar); ++i) {
                t_jtoolbaritem *item = jtoolbar_getitem(toolbar, i);
                jtoolbaritem_getname(item);
                jtoolbaritem_getlabel(item);
                long state = 0, enable = 0;
                jtoolbaritem_getstatus(item, nullptr, &state, &enable);
                t_jcommand *c = jtoolbaritem_getcommand(item);
                if (!jtoolbaritem_getmenu(item) && (!c || !jcommand_gettarget(c)->thing))
                    jtoolbaritem_processclick(item, nullptr, nullptr, 0, 0, 0);
            }
    t_jmenubar *bar = jmenubar_get();
    for (long i = 0; i < jmenubar_getmenucount(bar); ++i) {
        t_jmenu *menu = jmenubar_getmenu(bar, i);
        jmenu_update(menu, nullptr);
        for (long row = 1; row <= jmenu_getitemcount(menu); ++row) {
            t_jmenuitem *item = jmenu_getitem(menu, row);
            // Only commands of unbound targets: running the program's own
            // commands ("quit") would end the fuzzer.
            t_jcommand *c = jmenuitem_getcommand(item);
            if (c && !jcommand_gettarget(c)->thing)
                jmenu_process(jmenuitem_getid(item), nullptr);
        }
    }
    return 0;
}
