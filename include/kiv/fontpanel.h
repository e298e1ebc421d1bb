/* The font panel ("fontpanel", one object for the program): it follows the
   active window, takes that window's font targets (a patcher view's selected
   boxes, or a client window itself), shows their common font in the font
   panel window and applies the user's choices to them, as one undoable step
   when they are boxes of a patcher. It also keeps the recent and favourite
   font names, in "recentfonts.kivfonts" and "favoritefonts.kivfonts" of the
   preferences folder. Main thread. */
#ifndef KIV_FONTPANEL_H
#define KIV_FONTPANEL_H

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the class (start-up does); the panel itself is made on first
   use by fontpanel_getinstance. */
KIV_EXPORT void fontpanel_initclass(void);
KIV_EXPORT object *fontpanel_getinstance(void);
KIV_EXPORT void fontpanel_addrecent(symbol *name);
KIV_EXPORT void fontpanel_addfavorite(symbol *name);
KIV_EXPORT t_dictionary *fontpanel_getrecent(void);
KIV_EXPORT t_dictionary *fontpanel_getfavorites(void);
KIV_EXPORT void fontpanel_refresh(void);
KIV_EXPORT long fontpanel_isvisible(void);
KIV_EXPORT symbol *fontpanel_enforce_fixedwidth(symbol *name);
/* Reads both font list files again; a file that is not a JSON dictionary is
   refused with a console line and its list kept. */
KIV_EXPORT void fontpanel_readlists(void);
KIV_EXPORT void fontpanel_shutdown(void);
/* The panel's targets (count, and the array it keeps) and window. */
KIV_EXPORT long fontpanel_gettargets(object ***targets);
KIV_EXPORT object *fontpanel_getwindow(void);
/* A value applied to the targets' attribute: 1 when something was set. */
KIV_EXPORT long fontpanel_apply(symbol *attr, long argc, atom *argv);

KIV_EXPORT void fontpanel_clientwindow_initclass(kivclass *c);
KIV_EXPORT void fontpanel_clientwindow_getfontinfo(object *window, symbol **name, double *size,
                                                   char *face);
KIV_EXPORT void fontpanel_clientwindow_setfontinfo(object *window, symbol *name, long face,
                                                   double size);

KIV_END_C

#endif
