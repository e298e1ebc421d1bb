/* The system clipboard: text exchanged with other applications, kept in
   the process when there is no display. Main thread. */
#ifndef KIV_SYSTEMCLIP_H
#define KIV_SYSTEMCLIP_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The system clipboard. puttext and putpatchertext put length bytes of
   UTF-8 text (the empty text for null); 0. gettext stores the length of the
   clipboard's text and, with a handle, copies it there zero-terminated: 0
   with a handle, -1 without. getimage: -1 when the clipboard holds no image
   (this platform's clipboard carries text only); clear does nothing, -1. */
KIV_EXPORT long systemclip_puttext(const char *text, long length);
KIV_EXPORT long systemclip_putpatchertext(const char *text, long length);
KIV_EXPORT long systemclip_gettext(long *length, char **handle); /* a t_handle */
KIV_EXPORT long systemclip_getimage(void **surface);
KIV_EXPORT long systemclip_clear(void);

KIV_END_C

#endif
