/* The records of the interface definition (commands, menus and their
   items, toolbars, their items, groups and controls) as handles: only the
   shell knows their layout, so a layer below it can hold and pass them
   without including the shell's headers. */
#ifndef KIV_INTERFACETYPES_H
#define KIV_INTERFACETYPES_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _jcommand t_jcommand;
typedef struct _jmenu t_jmenu;
typedef struct _jmenuitem t_jmenuitem;
typedef struct _jtoolbar t_jtoolbar;
typedef struct _jtoolbaritem t_jtoolbaritem;
typedef struct _jtoolbargroup t_jtoolbargroup;
typedef struct _jcontrol t_jcontrol;

KIV_END_C

#endif
