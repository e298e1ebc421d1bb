/* The platform file dialogs: open, save, choose folder and a text prompt.
   Until the application shell shows real panels, every dialog gets the
   headless answer: the next answer queued with jdialog_headless_answer, or a
   cancel when none is queued. Main thread. */
#ifndef KIV_JDIALOG_H
#define KIV_JDIALOG_H

#include "kiv/filetypes.h"

KIV_BEGIN_C

/* 0 when a file (or folder) was chosen, nonzero when cancelled. */
KIV_EXPORT long jdialog_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                long count, short startfolder, const char *message,
                                const char *prompt);
KIV_EXPORT long jdialog_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                 long count, short startfolder, const char *suggested,
                                 const char *prompt, const char *message, long autoextension);
KIV_EXPORT long jdialog_choosefolder(short *path, short startfolder);
KIV_EXPORT void jdialog_showtext(const char *prompt, const char *text, long unused,
                                 symbol **result);

/* The headless answers: queue one (result 0 chooses name, path and type;
   anything else cancels), and read what the last dialog was asked. */
KIV_EXPORT void jdialog_headless_answer(long result, const char *name, short path, t_fourcc type);
KIV_EXPORT void jdialog_headless_lastrequest(short *startfolder, long *autoextension,
                                             t_fourcc *type);

KIV_END_C

#endif
