/* The file-system error numbers that file functions answer. They keep the
   values callers have always tested (-39 at the end of a file, -43 for a
   missing file, ...), whatever platform the kernel runs on; errno values are
   mapped onto them in one place, kiv_errno_to_fileerr below. */
#ifndef KIV_ERRORS_H
#define KIV_ERRORS_H

#include <errno.h>

#include "kiv/export.h"

KIV_BEGIN_C

enum {
  KIV_FILEERR_NONE = 0,
  KIV_FILEERR_DIRFULL = -33,       /* the folder holds no more entries */
  KIV_FILEERR_DISKFULL = -34,      /* no space left on the volume */
  KIV_FILEERR_NOVOLUME = -35,      /* no such volume */
  KIV_FILEERR_IO = -36,            /* input or output failed */
  KIV_FILEERR_BADNAME = -37,       /* the name cannot be a file name */
  KIV_FILEERR_NOTOPEN = -38,       /* the file is not open */
  KIV_FILEERR_EOF = -39,           /* read at or past the end of a file or collective entry */
  KIV_FILEERR_POSITION = -40,      /* a position before the start of the file */
  KIV_FILEERR_TOOMANYOPEN = -42,   /* too many files open */
  KIV_FILEERR_NOTFOUND = -43,      /* no such file */
  KIV_FILEERR_WRITEPROTECT = -44,  /* the volume is read-only */
  KIV_FILEERR_LOCKED = -45,        /* the file is locked */
  KIV_FILEERR_VOLLOCKED = -46,     /* the volume is locked */
  KIV_FILEERR_BUSY = -47,          /* the file is busy */
  KIV_FILEERR_DUPLICATE = -48,     /* a file of that name exists */
  KIV_FILEERR_OPENWRITE = -49,     /* already open for writing */
  KIV_FILEERR_PARAM = -50,         /* a bad argument */
  KIV_FILEERR_BADREFNUM = -51,     /* not a file handle */
  KIV_FILEERR_PERMISSION = -54,    /* the open permission was refused */
  KIV_FILEERR_WRITEPERM = -61,     /* writing is not permitted */
  KIV_FILEERR_NOMEMORY = -108,     /* out of memory */
  KIV_FILEERR_DIRNOTFOUND = -120,  /* no such folder */
  KIV_FILEERR_ACCESSDENIED = -5000 /* access to the item was denied */
};

/* The file error of an errno value; 0 stays 0, and anything without its own
   number becomes the input-or-output error. */
static inline int kiv_errno_to_fileerr(int err)
{
  switch (err) {
  case 0:
    return KIV_FILEERR_NONE;
  case ENOENT:
    return KIV_FILEERR_NOTFOUND;
  case ENOTDIR:
    return KIV_FILEERR_DIRNOTFOUND;
  case EEXIST:
    return KIV_FILEERR_DUPLICATE;
  case EACCES:
    return KIV_FILEERR_ACCESSDENIED;
  case EPERM:
    return KIV_FILEERR_PERMISSION;
  case EROFS:
    return KIV_FILEERR_WRITEPROTECT;
  case ENOSPC:
    return KIV_FILEERR_DISKFULL;
  case EDQUOT:
    return KIV_FILEERR_DISKFULL;
  case EMFILE:
    return KIV_FILEERR_TOOMANYOPEN;
  case ENFILE:
    return KIV_FILEERR_TOOMANYOPEN;
  case EBUSY:
    return KIV_FILEERR_BUSY;
  case ETXTBSY:
    return KIV_FILEERR_BUSY;
  case ENAMETOOLONG:
    return KIV_FILEERR_BADNAME;
  case EILSEQ:
    return KIV_FILEERR_BADNAME;
  case EINVAL:
    return KIV_FILEERR_PARAM;
  case EBADF:
    return KIV_FILEERR_BADREFNUM;
  case ENOMEM:
    return KIV_FILEERR_NOMEMORY;
  case ENOTEMPTY:
    return KIV_FILEERR_BUSY;
  case EISDIR:
    return KIV_FILEERR_PARAM;
  default:
    return KIV_FILEERR_IO;
  }
}

KIV_END_C

#endif
