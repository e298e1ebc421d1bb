/* The application commands of the "kiv" receiver that need the shell: new
   patchers, the Window menu and the window commands, the menu update for
   the front window and web pages in a window. Main
   thread, except where a function says otherwise. */
#ifndef KIV_INTERFACE_H
#define KIV_INTERFACE_H

#include "kiv/atomarray.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/keycommands.h"
#include "kiv/systemclip.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The start-up step after the scheduler started: reads the interface
   definition and gives the "kiv" receiver the shell's messages. */
KIV_EXPORT void interface_init(void);
/* Sends "refresh" to every window, from the last to the first (the "kiv"
   receiver's "refresh" defers it). */
KIV_EXPORT void kiv_refreshall(void);

/* The kiv object's "activewindow" and "activenonfloatingwindow", or null. */
KIV_EXPORT object *interface_gettopwindow(void);
KIV_EXPORT object *interface_gettopnonfloatingwindow(void);
/* Enables the menu's commands for a window (null: the default states). */
KIV_EXPORT void interface_setmenus_forwindow(object *window, t_jmenu *menu);
KIV_EXPORT void interface_setmenus_default(void);
/* Runs the chosen item's command for the front window; -1 when none. */
KIV_EXPORT short interface_process(t_jmenu *menu, long id);
/* While set, Cut, Copy, Paste, Undo, Redo and Select All stay enabled. */
KIV_EXPORT void interface_editmenuoverride_enable(long on);

/* Window items of the Window menu: an owner and its title. */
typedef struct _windowitem t_windowitem;
KIV_EXPORT t_windowitem *windowitem_new(object *owner, long data);
/* The owner's "title" into buffer (size bytes), "<untitled>" without one. */
KIV_EXPORT void windowitem_makemenutitle(t_windowitem *item, char *buffer, long size);
/* Byte order of the menu titles: <0, 0 or >0. */
KIV_EXPORT long windowitem_comparetitles(t_windowitem *a, t_windowitem *b);
KIV_EXPORT void windowitem_free(t_windowitem *item);

/* The Examples menu (the "listexamples" enumeration): the "Examples" folder
   of the shared user-data folder as submenus, looked up once; 0. The filter
   refuses (non-zero) folders named "lib" and files that are not patchers
   (".kivpat", ".kivhelp", ".akvd"). Opening loads one copy (an open one comes
   to the front) kept out of the Window menu; -1 when the entry is unknown or
   the file does not open. */
KIV_EXPORT long examples_enumerate(t_jmenu *menu, t_jcommand *command);
KIV_EXPORT long examples_filter(t_fourcc type, const char *name);
KIV_EXPORT long examples_openbyid(long id);
KIV_EXPORT long examples_openbyname(const char *name);
KIV_EXPORT long examples_open(const char *name, short path);

KIV_END_C

#endif
