/* The platform file dialogs: open, save, choose folder and a text prompt.
   With dialogs suppressed every dialog is cancelled at once, showing and
   writing nothing; otherwise it takes the next answer a test queued (test
   builds only), else the panel the application shell installed
   (its display's file chooser), else it is cancelled with a console line.
   Main thread. */
#ifndef KIV_JDIALOG_H
#define KIV_JDIALOG_H

#include "kiv/filetypes.h"
#include "kiv/linklist.h"

KIV_BEGIN_C

/* 0 when a file (or folder) was chosen, nonzero when cancelled: -1 at once
   while dialogs are suppressed, with the outputs left as they were. */
KIV_EXPORT long jdialog_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                long count, short startfolder, const char *message,
                                const char *prompt);
KIV_EXPORT long jdialog_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                 long count, short startfolder, const char *suggested,
                                 const char *prompt, const char *message, long autoextension);
KIV_EXPORT long jdialog_choosefolder(short *path, short startfolder);
/* The text prompt: 1 when confirmed, *result (when given) then the text
   entered; 0 when cancelled or suppressed, *result left as it was. */
KIV_EXPORT long jdialog_showtext(const char *prompt, const char *text, long unused,
                                 symbol **result);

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

/* One chosen item of the open panel for several items: 520 bytes. */
typedef struct t_jdialog_fileitem {
  short path;     /* the folder's path id */
  char name[514]; /* empty for a folder */
  t_fourcc type;  /* the type registered for the name's extension, 'fold' for a folder */
} t_jdialog_fileitem;
/* The open panel for several items (mode bit 0: files, bit 1: folders):
   0 after a choice, *list then a new read-only list of t_jdialog_fileitem it
   owns (the caller frees the list), or null when nothing was chosen; 1 after
   a cancel, suppressed or without a display (*list null). */
KIV_EXPORT long jdialog_getfilelist(t_linklist **list, const t_fourcc *types, long count,
                                    short startfolder, long mode, const char *prompt);

/* What a panel is asked to show. */
enum { JDIALOG_OPEN = 0, JDIALOG_SAVE = 1, JDIALOG_FOLDER = 2, JDIALOG_TEXT = 3 };
typedef struct t_jdialog_request {
  long kind;             /* JDIALOG_OPEN ... JDIALOG_TEXT */
  const char *prompt;    /* or null */
  const char *suggested; /* the save panel's file name, the prompt's text; or null */
  short startfolder;     /* path id, 0 for none */
  const t_fourcc *types; /* the open and save panels' file types */
  long count;            /* of types; 0 or less: any file */
} t_jdialog_request;

/* A panel answers 0 after a choice, writing name (KIV_PATH_MAX bytes, the
   prompt's text for JDIALOG_TEXT), path and type where they are not null,
   and nonzero after a cancel, writing nothing. */
typedef long (*jdialog_panel_fn)(void *ctx, const t_jdialog_request *request, char *name,
                                 short *path, t_fourcc *type);
/* The panel of every dialog from now on; null cancels them. */
KIV_EXPORT void jdialog_setpanel(jdialog_panel_fn fn, void *ctx);

/* What the last dialog was asked. */
KIV_EXPORT void jdialog_headless_lastrequest(short *startfolder, long *autoextension,
                                             t_fourcc *type);

KIV_END_C

#endif
