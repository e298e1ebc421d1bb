// File operations on native (POSIX) paths, under the path-id entry points of
// kiv/fileops.h and for kernel modules that hold native paths. Results are
// 0 or a file error number (kiv/errors.h). Symbolic links stand for aliases:
// looking an item up resolves them; copying a folder copies them as links.
#pragma once

#include "kiv/export.h"
#include "kiv/fileops.h"
#include "core/internal/files.h"

#include <cstdint>
#include <string>

#include <sys/stat.h>

struct fileops_stat {
    bool exists;
    bool folder;  // a folder (after resolving links)
    bool link;    // the name itself is a symbolic link
    uint64_t size;
    int64_t created;  // seconds since 1970 (the status change time where no birth time is kept)
    int64_t modified;
    int64_t accessed;
    int64_t modified_ns;  // nanoseconds within the modified second
};

// Status of a path; links are followed. exists false when missing.
fileops_stat fileops_statpath(const std::string &path);
// The same status from an entry already taken of what a name stands for
// (links followed), for a name that is no link.
fileops_stat fileops_statentry(const struct stat &st);
// The path id of a folder named natively, registered when new; 0 when the
// name is no folder.
short fileops_folderid(const std::string &native);

// Copies one file (contents and permission bits); the destination is
// replaced only once the copy is complete.
long fileops_copyfile(const std::string &from, const std::string &to);
long fileops_movefile(const std::string &from, const std::string &to);
// Whether the file exists and holds exactly this text: settings writers skip
// rewriting (and syncing) a file whose content would not change.
bool fileops_holds(const std::string &path, const std::string &text);
// Removes a file, a link or an empty folder.
long fileops_delete(const std::string &path);
// Removes a folder with everything in it; links inside are removed, never followed.
long fileops_deletetree(const std::string &path);
// Copies the files of a folder (and its subfolders when asked) into an
// existing destination folder; links are copied as links.
long fileops_copytree(const std::string &from, const std::string &to, bool subfolders);

// Replaces the content of target by that of source. The new content is
// written beside the target and moved over it only when complete, so a failed
// copy leaves the target as it was.
long fileops_replacecontent(const std::string &source, const std::string &target);

// The per-process temporary-files folder, made on first use: one folder per
// process under $TMPDIR/temp64-<name>-<uid> (a base of this user, mode 0700,
// refused with a console line when another user owns it), so that two running instances never
// touch each other's files; folders of processes that no longer run are
// removed. Empty when it cannot be made.
std::string fileops_tempfolder(void);
// The user's product data folder, "$XDG_DATA_HOME/Orvane/Kiv 7" (the data
// home defaults to ~/.local/share): packages, prototypes, templates and
// downloaded translations live in it. Not created here.
std::string fileops_userdatafolder(void);
// fileops_userkivfolder, the user's own folder of the application, is in
// core/internal/files.h.
// A user folder by its key ("DOCUMENTS", "MUSIC", "DESKTOP"): the environment's
// XDG_<KEY>_DIR when set and not empty, else what $XDG_CONFIG_HOME/user-dirs.dirs
// (default ~/.config/user-dirs.dirs) names for it, else the usual name under
// the home folder. Whether it exists is the caller's question. Any thread.
std::string fileops_userfolder(const char *key, const char *usual);
// Removes this process's temporary-files folder (at shutdown).
void fileops_removetempfolder(void);
// "temp64-%s" from an application identifier: the text after its last '.',
// cut to 19 characters when it is 21 or longer; "Frondivox" without one.
std::string fileops_tempfoldername(const char *identifier);

// Whether a name is safe as one file's name in a folder of the program's own
// (translations, templates, defaults, cache entries): letters, digits and
// " ._()-", neither "." nor "..", at most 255 bytes. Declared for the layers
// above in kiv/translation.h.
extern "C" KIV_EXPORT long translation_isplainname(const char *name);
