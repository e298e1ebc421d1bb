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

/* One chosen item of the open panel for several items: 520 bytes. */
typedef struct t_jdialog_fileitem {
  short path;     /* the folder's path id */
  char name[514]; /* empty for a folder */
  t_fourcc type;  /* the type registered for the name's extension, 'fold' for a folder */
} t_jdialog_fileitem;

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

/* The shell's dialogs are kiv/jdialog_windows.h's; code outside the kernel
   gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jdialog_windows.h"
#endif

#endif
