/* The file layer under path ids: names inside folders become files and
   back, folders are iterated, files opened and created, dates and sizes read
   and set, files and folders copied, moved, renamed and deleted, and the
   well-known folders found. Names are UTF-8, at most KIV_PATH_MAX - 1 bytes.
   Results are 0 for success and -1 (or a file error number, kiv/errors.h)
   for failure unless stated. Runs on the calling thread; the temporary files
   list and the remembered existing file belong to the main thread. */
#ifndef KIV_FILEOPS_H
#define KIV_FILEOPS_H

#include <stdint.h>

#include "kiv/locatefile.h"
#include "kiv/sysfile.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Names and path ids. */
KIV_EXPORT long path_frompathname(const char *name, short *path, char *filename);
KIV_EXPORT long path_frompotentialpathname(const char *name, short *path, char *filename);
KIV_EXPORT long path_topotentialname(short path, const char *name, char *result, long mustexist);
KIV_EXPORT long path_topathname(short path, const char *name, char *result);
/* The native (POSIX) path of a name in a folder, into a KIV_PATH_MAX buffer. */
KIV_EXPORT long path_tonativename(short path, const char *name, char *result, long mustexist);
KIV_EXPORT long path_resolvefile(char *name, short path, short *outpath);
/* As path_resolvefile; with packagesarefiles 0 a package answers itself as
   any folder does. */
KIV_EXPORT long path_resolvefile_pack(char *name, short path, short *outpath,
                                      long packagesarefiles);
/* UTF-16 names (machine byte order, zero-terminated on input): parsed as by
   path_frompathname (mustexist) or path_frompotentialpathname; the native
   path of a name in a folder as a new sysmem block of length units. */
KIV_EXPORT long path_fromunicodepathname(const unsigned short *name, short *path, char *filename,
                                         long mustexist);
KIV_EXPORT long path_topotentialunicodename(short path, const char *name, unsigned short **result,
                                            long *length);
/* The native absolute path of a name in a folder: the boot volume is the
   root, other volumes are folders of /Volumes. */
KIV_EXPORT long path_toabsolutesystempath(short path, const char *name, char *result);
/* The folder and name of the file an open descriptor handle reads. */
KIV_EXPORT long path_infoforopensysfile(t_filehandle fh, char *filename, short *path);

/* Folder records (not registered) from a full name in any form, of a
   folder inside a record's folder (links resolved), and of the temporary
   folder; -1 (or null) when the folder does not exist. */
KIV_EXPORT long pathobject_fromstring(t_pathobject *out, const char *fullname);
KIV_EXPORT t_pathobject *pathobject_newfromstring(const char *fullname);
KIV_EXPORT long pathobject_subfolder(t_pathobject *record, const char *name, t_pathobject *result);
KIV_EXPORT long pathobject_tempfolder(t_pathobject *out);

/* Folder iteration: items in directory order, never ".", ".." or
   ".DS_Store". Flags of path_foldernextfile: 1 report packages as "fold",
   2 let the type decision look into folders, 4 do not resolve links. */
typedef struct folderstate t_folderstate;
KIV_EXPORT t_folderstate *path_openfolder(short path);
KIV_EXPORT short path_foldernextfile(t_folderstate *state, uint32_t *filetype, char *name,
                                     short flags);
KIV_EXPORT void path_closefolder(t_folderstate *state);

/* Information. Dates are seconds since 1970. */
KIV_EXPORT short path_exists(short path, const char *name);
KIV_EXPORT short path_namesfolder(short path, const char *name, long nopackages);
KIV_EXPORT long path_getfilemoddate(const char *name, short path, uint64_t *date);
KIV_EXPORT long path_getfilecreationdate(const char *name, short path, uint64_t *date);
KIV_EXPORT long path_getfilesize(const char *name, short path, uint64_t *size);
KIV_EXPORT long path_getfiledatesandsize(const char *name, short path, uint64_t *created,
                                         uint64_t *modified, uint64_t *accessed, uint64_t *size);
KIV_EXPORT long path_setfilemoddate(const char *name, short path, uint64_t date);
KIV_EXPORT long path_getmoddate(short path, uint64_t *date);
KIV_EXPORT long path_setpermissions(short path, const char *name, long mode);
/* Sets what of the information record an item keeps. Types and creators are
   not stored on Linux (types come from names and contents); the alias flag
   must match whether the name is a symbolic link. -1 when the item is
   missing or the flag differs. */
KIV_EXPORT long path_setfileinfo(const char *name, short path, t_path_fileinfo *info);

/* Opening and creating. Permissions READ_PERM, WRITE_PERM, READWRITE_PERM. */
KIV_EXPORT long path_opensysfile(const char *name, short path, t_filehandle *fh, short permission);
KIV_EXPORT long path_createsysfile(const char *name, short path, uint32_t filetype,
                                   t_filehandle *fh);
KIV_EXPORT void path_setexistingfile(const char *name, short path);
/* Replaces the content of newname by that of oldname in one folder; the
   target is left as it was when the copy fails. */
KIV_EXPORT long path_overwritefile(const char *oldname, short path, const char *newname,
                                   uint32_t filetype);

/* Copying, moving, deleting. */
KIV_EXPORT long path_copyfile(short path, const char *name, short dstpath, const char *newname);
KIV_EXPORT long path_movefile(const char *name, short path, short dstpath, const char *newname);
KIV_EXPORT long path_renamefile(const char *name, short path, const char *newname);
KIV_EXPORT long path_deletefile(const char *name, short path);
KIV_EXPORT long path_deletefile_unlink(const char *name, short path);
KIV_EXPORT long path_createfolder(short path, const char *name, short *newpath);
KIV_EXPORT long path_createnewfolder(short path, const char *name, short *newpath);
KIV_EXPORT long path_deletefolder(short path, const char *name);
KIV_EXPORT long path_copyfolder(short srcpath, short dstpath, const char *name, long subfolders,
                                short *newpath);
KIV_EXPORT long path_mergefolder(short srcpath, short dstpath, const char *name, long subfolders,
                                 short *newpath);

/* Well-known folders: their ids, 0 when not found. */
KIV_EXPORT short path_desktopfolder(void);
KIV_EXPORT short path_userdocfolder(void);
KIV_EXPORT short path_userfolder(void);
KIV_EXPORT short path_userkivfolder(void);
/* The folder a user-dirs.dirs text names for a key ("DOCUMENTS", "MUSIC",
   "DESKTOP"): a line XDG_<KEY>_DIR="$HOME/..." (under home) or "/..."
   (absolute); the last such line wins, as with xdg-user-dirs. Comments and
   malformed lines name nothing; lines over 4 KB and texts over 64 KB are
   ignored. 0 with the folder in result (size bytes), -1 when none fits. */
KIV_EXPORT long fileops_userdirsfolder(const char *text, long textsize, const char *key,
                                       const char *home, char *result, long size);
KIV_EXPORT short path_tempfolder(void);
/* "Kiv 7" in the shared user-data folder ($XDG_DATA_HOME/Orvane, made when
   missing); remembered after the first success. */
KIV_EXPORT short path_sharedkivfolder(void);
/* The full name of the application's install tree (its program is bin/kiv
   inside): the tree of the running code, else the first one found climbing
   from it towards the root. Empty, with -1, when there is none. */
KIV_EXPORT long path_kitf_getapppath(char *result);

/* Bundles: their resource file (Contents/Resources/<name>.rsrc), their
   executable, their Info.plist, each as a folder id and a name (-1 when
   missing); and the names of the files in Contents/Resources, as a new
   sysmem array of count symbols (none when count is 0). */
KIV_EXPORT long path_getbundleresfile(const char *name, short path, char *outname, short *outpath);
KIV_EXPORT long path_getbundleexecutable(const char *name, short path, char *outname,
                                         short *outpath);
KIV_EXPORT long path_getbundleplist(const char *name, short path, char *outname, short *outpath);
KIV_EXPORT long path_getbundlenamedresfiles(const char *name, short path, symbol ***names,
                                            long *count, short *respath);

/* Resource forks: Linux files have none, so these answer -1. */
KIV_EXPORT long path_createressysfile(const char *name, short path, uint32_t filetype,
                                      t_filehandle *fh);
KIV_EXPORT long path_openressysfile(const char *name, short path, t_filehandle *fh,
                                    short permission);
KIV_EXPORT long path_openresfile(const char *name, short path, short *refnum, short permission);
KIV_EXPORT long path_opendataforkresfile(const char *name, short path, short *refnum,
                                         short permission);

/* Temporary copies, deleted by path_deletetempfiles at shutdown. */
KIV_EXPORT long path_copytotempfile(short path, const char *name, short *outpath, char *outname);
KIV_EXPORT long path_tempfilename(const char *extension, char *result, short *outpath);
KIV_EXPORT void path_deletetempfiles(void);

/* 1 when a name from a server may become part of a path: one plain base
   name of letters, digits, space and "._()-", not "." or "..". */
KIV_EXPORT long translation_isplainname(const char *name);

/* The default path id. */
KIV_EXPORT short defvolume(void);

KIV_END_C

#endif
