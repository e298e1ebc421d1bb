/* Popup menus shown beside a box of a patcher, by the application shell. The menus themselves
   are kiv/jpopupmenu.h's. */
#ifndef KIV_JPOPUPMENU_BOX_H
#define KIV_JPOPUPMENU_BOX_H

#include "kiv/jpopupmenu.h"

KIV_BEGIN_C

/* Near a box of a patcher view: below it, or above it moved by offset. */
KIV_EXPORT int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view,
                                        int defitemid);
KIV_EXPORT int jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, int offset,
                                         int defitemid);

KIV_END_C

#endif
