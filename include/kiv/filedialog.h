/* The kernel's side of the file dialogs: one-shot settings for the next
   dialog (folder, type, key), standing prompts and messages, and the folder
   each dialog key last chose, kept in "kivdialogpaths.txt" in the
   preferences folder across runs. A cancelled dialog leaves its key's folder
   as it was. Main thread. */
#ifndef KIV_FILEDIALOG_H
#define KIV_FILEDIALOG_H

#include "kiv/filetypes.h"

KIV_BEGIN_C

/* The key of the choose-folder dialog. */
#define FILEDIALOG_FOLDERKEY FOUR_CHAR_CODE('f', 'o', 'l', 'd')

/* The key whose remembered folder the next dialog uses. */
KIV_EXPORT void dialog_setkey(t_fourcc key);
/* The folder the next save dialog opens in; taken only while
   "setdlgtofilepath" is on, unless forced. */
KIV_EXPORT void saveasdialog_pathset(short path, long force);
/* The folder the next open dialog opens in. */
KIV_EXPORT void opendialog_pathset(short path);
/* Whether the save dialog adds the type's extension, and the type it shows
   chosen. */
KIV_EXPORT void saveas_autoextension(long flag);
KIV_EXPORT void saveas_setselectedtype(t_fourcc type);
/* The standing prompts and messages of the save and open dialogs (null: none). */
KIV_EXPORT void saveas_promptset(const char *text);
KIV_EXPORT void saveas_messageset(const char *text);
KIV_EXPORT void open_promptset(const char *text);
KIV_EXPORT void open_messageset(const char *text);

/* The settings of the "kiv" object: "setdlgtofilepath" (on at start) and
   "testing_dialogsuppress" (every dialog answers 1 at once). */
KIV_EXPORT void dialog_setdlgtofilepath(long on);
KIV_EXPORT long dialog_getsetdlgtofilepath(void);
KIV_EXPORT void dialog_setsuppress(long on);
KIV_EXPORT long dialog_getsuppress(void);

/* Dialogs: 0 when the user chose, nonzero when cancelled or suppressed. */
KIV_EXPORT long open_dialog(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                            long count);
KIV_EXPORT long saveasdialog_extended(char *name, short *path, t_fourcc *type,
                                      const t_fourcc *types, long count);
KIV_EXPORT long saveas_dialog(char *name, short *path, short *binary);
KIV_EXPORT long getfolder(short *path);

/* Remembered folders. */
KIV_EXPORT long fileutils_getdialogpath(t_fourcc key, short *path);
KIV_EXPORT void fileutils_savedialogpath(t_fourcc key, short path, long failed);
KIV_EXPORT void fileutils_setdialogpath(symbol *key, symbol *fullname); /* "setdialogpath" */
KIV_EXPORT void fileutils_init(void);
KIV_EXPORT void fileutils_readprefs(void);
KIV_EXPORT void fileutils_saveprefs(void);

/* The text of the last file error (the kernel's own buffer, never null). */
KIV_EXPORT char *file_errorstring(void);
/* Does nothing; kept for old externals. */
KIV_EXPORT void fileouch(void);
/* Writes the text to the system log. */
KIV_EXPORT void hate(const char *text);
/* The dictionary of the device being loaded; always null, no device loader
   exists yet. */
KIV_EXPORT object *loader_getloadcontextdict(void);
/* Sets the patcher of the load context; nothing yet, always 0. */
KIV_EXPORT long loader_setloadcontextpatcher(object *patcher);

KIV_END_C

#endif
