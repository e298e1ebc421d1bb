// The old menu interface (the sysmenu_ calls externals still make): each
// call forwards to the native menu layer (jm.h). Item numbers count from 1.
// Main thread.

#include "jpatcherlib/shell/jm.h"

#include "kiv/sysmenu.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
t_jm *M(void *menu) { return (t_jm *)menu; }
}  // namespace

KIV_BEGIN_C

KIV_EXPORT void *sysmenu_new(long id, const char *title) { return jm_new(id, title); }
KIV_EXPORT void sysmenu_dispose(void *menu) { jm_delete(M(menu)); }
KIV_EXPORT short sysmenu_getid(void *menu) { return (short)jm_getid(M(menu)); }
KIV_EXPORT void sysmenu_gettitle(void *menu, char *text) { jm_gettitle(M(menu), text, 256); }
KIV_EXPORT void sysmenu_settext(void *menu, long item, const char *text)
{
    jm_settext(M(menu), item, text);
}
KIV_EXPORT void sysmenu_gettext(void *menu, long item, char *text)
{
    jm_gettext(M(menu), item, text, 256);
}
KIV_EXPORT void sysmenu_setitem(void *menu, long item, long enable)
{
    jm_setitem(M(menu), item, enable);
}
KIV_EXPORT void sysmenu_checkitem(void *menu, long item, long check)
{
    jm_checkitem(M(menu), item, check);
}
KIV_EXPORT void sysmenu_getcheck(void *menu, long item, long *check)
{
    if (check)
        *check = jm_getcheck(M(menu), item);
}
KIV_EXPORT void sysmenu_setheader(void *menu, long item, long flag)
{
    jm_setheader(M(menu), item, flag);
}
KIV_EXPORT void sysmenu_setshortcut(void *menu, long id, long, long kind, long key, long modifiers,
                                    long fkey, long)
{
    (void)menu;
    if (kind == 1 || kind == 2)
        jm_setshortcut(id, kind, key, modifiers, fkey);
}
KIV_EXPORT void sysmenu_cmdid_set(void *menu, long item, long id)
{
    jm_setcmdid(M(menu), item, id);
}
KIV_EXPORT void sysmenu_assignsubmenu(void *menu, long item, void *submenu)
{
    jm_assignsubmenu(M(menu), item, M(submenu));
}
KIV_EXPORT void sysmenu_setreference(void *menu, long, void *value)
{
    jm_setreference(M(menu), value);
}
KIV_EXPORT void *sysmenu_getreference(void *menu, long) { return jm_getreference(M(menu)); }
KIV_EXPORT void sysmenu_copyitems(void *, void *) {}
KIV_EXPORT void sysmenu_deleteitem(void *menu, long item) { jm_deleteitem(M(menu), item); }
KIV_EXPORT void sysmenu_deleteallitems(void *menu) { jm_deleteallitems(M(menu)); }
KIV_EXPORT long sysmenu_itemcount(void *menu) { return jm_itemcount(M(menu)); }
KIV_EXPORT void sysmenu_appendrawitem(void *menu, const char *text)
{
    jm_appenditem(M(menu), text);
}

// A "Name/K" text (a shortcut letter after a slash) goes in as it is; any
// other is set after the row is made, so that an empty text or one that
// starts with "-" is not taken for a separator line.
KIV_EXPORT void sysmenu_appenditem(void *menu, const char *text)
{
    const char *t = text ? text : "";
    size_t n = std::strlen(t);
    if (n >= 2 && t[n - 2] == '/' && !std::isdigit((unsigned char)t[0])) {
        jm_appenditem(M(menu), t);
        return;
    }
    jm_appenditem(M(menu), "");
    std::string shown = n == 0                    ? std::string(" ")
                        : (n >= 2 && t[0] == '-') ? " " + std::string(t)
                                                  : std::string(t);
    jm_settext(M(menu), jm_itemcount(M(menu)), shown.c_str());
}
KIV_EXPORT void sysmenu_appendseparator(void *menu) { jm_appendseparator(M(menu)); }
KIV_EXPORT void sysmenu_insert(void *menu, long before) { jm_insertmenu(M(menu), before); }
KIV_EXPORT void sysmenu_insertsubmenu(void *menu) { jm_insertmenu(M(menu), -1); }
KIV_EXPORT short sysmenu_gethelp(void) { return -1; }
// The point comes as (vertical, horizontal) here and as (horizontal,
// vertical) for the command-id form, as the old interface had them.
KIV_EXPORT long sysmenu_popup(void *menu, long a, long b, long)
{
    long index = jm_popup(M(menu), b, a, 0);
    return index < 0 ? 0 : index + 1;
}
KIV_EXPORT long sysmenu_cmdid_popup(void *menu, long a, long b, long)
{
    return jm_popup(M(menu), a, b, 1);
}

KIV_END_C
