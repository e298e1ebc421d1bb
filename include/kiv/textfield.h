/* The text field: the companion object ("textfield", name space "nobox")
   that a box showing editable text makes and owns. It keeps the text in a
   growable buffer, with its colour, margins, layout flags and the flags the
   box's text editor reads; it measures the text for the box's size (keeping
   the last measurement until something changes), lays it out for painting,
   and tells the box and its patcher when the text changed. Main thread. */
#ifndef KIV_TEXTFIELD_H
#define KIV_TEXTFIELD_H

#include <stdint.h>

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _textfield t_textfield;
typedef struct _dictionary t_dictionary;

/* Makes the "textfield" class; later calls do nothing. */
KIV_EXPORT void textfield_initclass(void);
/* Arguments: the owner as an object atom, then optionally the saved
   dictionary; null (with a console line) without an owner. */
KIV_EXPORT t_textfield *textfield_new(symbol *s, long argc, atom *argv);
KIV_EXPORT void textfield_free(t_textfield *x);

/* Replace the text, or add to its end or front (the text may be part of the
   field's own), and tell the views; 0, KIV_ERR_GENERIC for null arguments,
   or the error of growing the buffer (KIV_ERR_OUT_OF_MEM). */
KIV_EXPORT long textfield_settext(t_textfield *x, const char *text);
KIV_EXPORT long textfield_appendtext(t_textfield *x, const char *text);
KIV_EXPORT long textfield_prependtext(t_textfield *x, const char *text);
/* The buffer, for writing in place; a caller that changed the text then
   calls textfield_notifytextchanged. */
KIV_EXPORT long textfield_gettextptr(t_textfield *x, char **text, uint64_t *capacity);
KIV_EXPORT char *textfield_getptr(t_textfield *x);
KIV_EXPORT char *textfield_getptr_forview(t_textfield *x, object *view);
KIV_EXPORT long textfield_resizetextbuffer(t_textfield *x, long capacity);
KIV_EXPORT long textfield_resizetextbuffer_huge(t_textfield *x, uint64_t capacity);
KIV_EXPORT void textfield_seteditview(t_textfield *x, object *view);
KIV_EXPORT void textfield_notifytextchanged(t_textfield *x);
KIV_EXPORT void textfield_notify(t_textfield *x, symbol *sender_name, symbol *message, void *sender,
                                 void *data);
KIV_EXPORT void textfield_clearlayoutcache(t_textfield *x);

/* Measures the text: width and height in and out (margins included), the
   rest out; any out address but width and height may be null. */
KIV_EXPORT void textfield_getlayoutinfo(t_textfield *x, long flag, double *width, double *height,
                                        long *numlines, double *minwidth, double *minheight);
/* The layout that paints the text in the view; the caller destroys it. */
KIV_EXPORT long textfield_newtextlayout(t_textfield *x, object *view, t_jtextlayout **layout);
KIV_EXPORT t_jfont *textfield_createfont(t_textfield *x);
KIV_EXPORT void textfield_paint(t_textfield *x, object *view);
KIV_EXPORT void textfield_appendtodictionary(t_textfield *x, t_dictionary *d);

/* Attribute accessors. Getters answer 0 (null) for a null field; setters
   the attribute setter's result, -1 for a null field. Colours and margins:
   0, or -1 (outputs untouched) unless the attribute holds four numbers. */
KIV_EXPORT char textfield_get_autofixwidth(t_textfield *tf);
KIV_EXPORT long textfield_set_autofixwidth(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_justification(t_textfield *tf);
KIV_EXPORT long textfield_set_justification(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_underline(t_textfield *tf);
KIV_EXPORT long textfield_set_underline(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_wantstab(t_textfield *tf);
KIV_EXPORT long textfield_set_wantstab(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_wantsreturn(t_textfield *tf);
KIV_EXPORT long textfield_set_wantsreturn(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_autoscroll(t_textfield *tf);
KIV_EXPORT long textfield_set_autoscroll(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_useellipsis(t_textfield *tf);
KIV_EXPORT long textfield_set_useellipsis(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_wordwrap(t_textfield *tf);
KIV_EXPORT long textfield_set_wordwrap(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_readonly(t_textfield *tf);
KIV_EXPORT long textfield_set_readonly(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_noactivate(t_textfield *tf);
KIV_EXPORT long textfield_set_noactivate(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_selectallonedit(t_textfield *tf);
KIV_EXPORT long textfield_set_selectallonedit(t_textfield *tf, char value);
KIV_EXPORT char textfield_get_editonclick(t_textfield *tf);
KIV_EXPORT long textfield_set_editonclick(t_textfield *tf, char value);
/* The text shown while the field is empty. */
KIV_EXPORT symbol *textfield_get_emptytext(t_textfield *tf);
KIV_EXPORT long textfield_set_emptytext(t_textfield *tf, symbol *text);
/* The box that owns the field. */
KIV_EXPORT object *textfield_get_owner(t_textfield *tf);
KIV_EXPORT long textfield_get_bgcolor(t_textfield *tf, t_jrgba *c);
KIV_EXPORT long textfield_set_bgcolor(t_textfield *tf, const t_jrgba *c);
KIV_EXPORT long textfield_get_textcolor(t_textfield *tf, t_jrgba *c);
KIV_EXPORT long textfield_set_textcolor(t_textfield *tf, const t_jrgba *c);
KIV_EXPORT long textfield_get_textmargins(t_textfield *tf, double *left, double *top, double *right,
                                          double *bottom);
KIV_EXPORT long textfield_set_textmargins(t_textfield *tf, double left, double top, double right,
                                          double bottom);

KIV_END_C

#endif
