// The data tree: a box shows a tree of named items in its patcher views. A
// "jdatatree" holds the root item and the client's callbacks (plain function
// pointers, each may be null); every "jdatatreeitem" owns the toolkit tree
// item that shows it, and an item's subtree goes with it. The tree asks the
// client for each item's text, colour, style and whether it has sub-items,
// and tells it about opening, closing, clicks and selection. Main thread.
#ifndef KIV_JDATATREE_H
#define KIV_JDATATREE_H

#include "kiv/export.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _jdatatree t_jdatatree;
typedef struct _jdatatreeitem t_jdatatreeitem;

// Font style bits of an item's text.
typedef enum {
  DATATREEITEM_STYLE_PLAIN = 0,
  DATATREEITEM_STYLE_BOLD = 1,
  DATATREEITEM_STYLE_ITALIC = 2,
  DATATREEITEM_STYLE_UNDERLINE = 4
} DATATREEITEM_STYLE;

// The toolkit's justification bits.
typedef enum {
  DATATREEITEM_ALIGN_LEFT = 1,
  DATATREEITEM_ALIGN_RIGHT = 2,
  DATATREEITEM_ALIGN_HCENTRED = 4
} DATATREEITEM_ALIGN;

typedef void (*jdatatree_openclose_fn)(t_jdatatree *, t_jdatatreeitem *, char isopen);
typedef void (*jdatatree_click_fn)(t_jdatatree *, t_jdatatreeitem *, int x, int y);
typedef void (*jdatatree_select_fn)(t_jdatatree *, t_jdatatreeitem *, char isselected);
// A text handed out is released with sysmem_freeptr after painting.
typedef void (*jdatatree_gettext_fn)(t_jdatatree *, t_jdatatreeitem *, char **text, long *len);
typedef void (*jdatatree_gettextstyle_fn)(t_jdatatree *, t_jdatatreeitem *, long *style,
                                          long *align);
typedef void (*jdatatree_gettextcolor_fn)(t_jdatatree *, t_jdatatreeitem *, t_jrgba *c);
typedef void (*jdatatree_paint_fn)(t_jdatatree *, t_jdatatreeitem *);
typedef void (*jdatatree_subitems_fn)(t_jdatatree *, t_jdatatreeitem *, char *hassubitems);

KIV_EXPORT void jdatatree_initclass(void);
// The sample box "jdatatreetest".
KIV_EXPORT void jdatatreetest_initclass(void);
KIV_EXPORT t_jdatatree *jdatatree_new(void);
KIV_EXPORT void jdatatree_setclient(t_jdatatree *x, object *client);
KIV_EXPORT object *jdatatree_getclient(t_jdatatree *x);
KIV_EXPORT t_jdatatreeitem *jdatatree_getrootitem(t_jdatatree *x);
KIV_EXPORT void jdatatree_setrootitem(t_jdatatree *x, t_jdatatreeitem *item);
KIV_EXPORT void jdatatree_setrootitemvisible(t_jdatatree *x, long way);
KIV_EXPORT void jdatatree_patchervis(t_jdatatree *x, object *pv);
KIV_EXPORT void jdatatree_patcherinvis(t_jdatatree *x, object *pv);
KIV_EXPORT void jdatatree_set_openclose_method(t_jdatatree *x, jdatatree_openclose_fn fn);
KIV_EXPORT void jdatatree_set_click_method(t_jdatatree *x, jdatatree_click_fn fn);
KIV_EXPORT void jdatatree_set_dblclick_method(t_jdatatree *x, jdatatree_click_fn fn);
KIV_EXPORT void jdatatree_set_select_method(t_jdatatree *x, jdatatree_select_fn fn);
KIV_EXPORT void jdatatree_set_paint_method(t_jdatatree *x, jdatatree_paint_fn fn);
KIV_EXPORT void jdatatree_set_gettext_method(t_jdatatree *x, jdatatree_gettext_fn fn);
KIV_EXPORT void jdatatree_set_gettextstyle_method(t_jdatatree *x, jdatatree_gettextstyle_fn fn);
KIV_EXPORT void jdatatree_set_gettextcolor_method(t_jdatatree *x, jdatatree_gettextcolor_fn fn);
KIV_EXPORT void jdatatree_set_subitems_method(t_jdatatree *x, jdatatree_subitems_fn fn);

KIV_EXPORT t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data);
KIV_EXPORT symbol *jdatatreeitem_getname(t_jdatatreeitem *item);
KIV_EXPORT void *jdatatreeitem_getdata(t_jdatatreeitem *item);
KIV_EXPORT void jdatatreeitem_addchild(t_jdatatreeitem *parent, t_jdatatreeitem *child);
KIV_EXPORT void jdatatreeitem_addchild_atindex(t_jdatatreeitem *parent, t_jdatatreeitem *child,
                                               long index);
KIV_EXPORT void jdatatreeitem_removechild_atindex(t_jdatatreeitem *parent, long index);
KIV_EXPORT long jdatatreeitem_getindex(t_jdatatreeitem *item);
KIV_EXPORT long jdatatreeitem_getnumchildren(t_jdatatreeitem *item);

KIV_END_C

#endif
