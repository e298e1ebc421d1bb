/* The dialogs of the application shell: name and password, the box editor window and the file
   list. The platform's file dialogs are kiv/jdialog.h's. */
#ifndef KIV_JDIALOG_WINDOWS_H
#define KIV_JDIALOG_WINDOWS_H

#include "kiv/jdialog.h"

KIV_BEGIN_C

/* The name-and-password dialog: the buffers (512 bytes each) give the
   initial texts and take the answer; the password is typed masked and never
   shown or posted. With remember (null: no toggle) the "Remember Me" toggle
   starts from and stores into it. 1 when confirmed ("Connect" or Return), 0
   when cancelled, suppressed or without a display (nothing written then). */
KIV_EXPORT long jdialog_getnameandpassword(char *name, char *password, long *remember);

/* The box editor window next to the box in the view (null: the first view
   of the box's patcher): prompt, text, and bit 0 of flags making Return
   confirm. 0 when confirmed, out (when given) then holding a new block with
   the edited text (the caller frees it with sysmem_freeptr); -1 when
   cancelled, suppressed, or the box is shown in no view. */
KIV_EXPORT long jdialog_boxeditorwindow(object *box, object *view, const char *prompt,
                                        const char *text, long flags, char **out);

/* The open panel for several items (mode bit 0: files, bit 1: folders):
   0 after a choice, *list then a new read-only list of t_jdialog_fileitem it
   owns (the caller frees the list), or null when nothing was chosen; 1 after
   a cancel, suppressed or without a display (*list null). */
KIV_EXPORT long jdialog_getfilelist(t_linklist **list, const t_fourcc *types, long count,
                                    short startfolder, long mode, const char *prompt);

KIV_END_C

#endif
