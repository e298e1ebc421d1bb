/* File types, the file-format registry and file kinds. A file type is a
   32-bit value whose bytes, most significant first, are four characters
   ("JSON" is 4A 53 4F 4E). The registry maps extensions (with their dot) to
   types with flags and a description; sniffers recognise a file by its first
   bytes (never more than 256); kinds group (extension, type) pairs under a
   name. Type lists (typelist_make) filter dialogs and lookups. Main thread. */
#ifndef KIV_FILETYPES_H
#define KIV_FILETYPES_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef uint32_t t_fourcc;

#define FOUR_CHAR_CODE(a, b, c, d)                                                                 \
  ((t_fourcc)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

/* Registry entry flag: a help-file format, whose extension belongs to the
   document's name. */
enum { FILEFORMAT_FLAG_HELP = 1 };

/* A sniffer's test: nonzero when the bytes are of its type. Pattern elements
   of 65535 match any byte. */
typedef long (*fileformat_sniffer)(const unsigned char *data, long length,
                                   const unsigned short *pattern, long patterncount);

typedef struct _fileformat_entry {
  symbol *extension; /* with its dot: ".kivpat" */
  t_fourcc type;
  long flags;
  symbol *description; /* the empty symbol when none */
  short ambiguous;     /* 1 when two or more entries share the extension */
} t_fileformat_entry;

/* Type lists: flag groups, in this order. At most 14 types. */
enum {
  TYPELIST_DOCUMENTS = 1,
  TYPELIST_EXTERNALS = 2,
  TYPELIST_COLLECTIVES = 4,
  TYPELIST_DEVICES = 8,
  TYPELIST_SNAPSHOTS_KVS = 16,
  TYPELIST_GENERATORS = 32,
  TYPELIST_SNIPPETS = 64
};
#define TYPELIST_SIZE 32
KIV_EXPORT short typelist_make(t_fourcc *types, long flags, short *count);
KIV_EXPORT long typelist_included(t_fourcc type, const t_fourcc *types, long count);

/* The registry. */
KIV_EXPORT void fileformat_init(void);
KIV_EXPORT void fileformat_shutdown(void);
KIV_EXPORT void fileformat_add(symbol *extension, symbol *type, long flags, symbol *description,
                               symbol *kind);
KIV_EXPORT void fileformat_message(long argc, atom *argv); /* "fileformat" */
KIV_EXPORT void fileformat_installsniffer(t_fourcc type, fileformat_sniffer test, long bytes,
                                          const unsigned short *pattern, long patterncount);
KIV_EXPORT void fileformat_definesniffer(long argc, atom *argv); /* "definesniffer" */
KIV_EXPORT void fileformat_printlist(void);                      /* "formats" */
KIV_EXPORT long fileformat_getcount(void);
KIV_EXPORT t_fileformat_entry *fileformat_getentry(long index);

/* Extensions of names. */
KIV_EXPORT void fileformat_suffix(const char *name, char *out);
KIV_EXPORT void fileformat_suffix2(const char *name, char *out);
KIV_EXPORT void fileformat_divide(const char *name, char *extension, char *base);
KIV_EXPORT t_fourcc fileformat_suffixtotype(const char *extension);
KIV_EXPORT symbol *fileformat_suffixtodesc(const char *extension);
KIV_EXPORT long fileformat_subok(const char *extension);
KIV_EXPORT long fileformat_suffixflags(const char *name);
KIV_EXPORT long fileformat_type(const char *name, t_fourcc *type);
KIV_EXPORT long fileformat_typetosuffix_description(t_fourcc type, symbol ***extensions,
                                                    symbol ***descriptions, long *count);
KIV_EXPORT long fileformat_typetosuffix(t_fourcc type, symbol ***extensions, long *count);
KIV_EXPORT void fileformat_typetofirstsuffix(t_fourcc type, symbol **out);
KIV_EXPORT long fileformat_suffixcouldmap(const char *name, t_fourcc type);
KIV_EXPORT long fileformat_match(const char *name, const t_fourcc *types, long count, char *base,
                                 t_fourcc *type);
KIV_EXPORT void fileformat_typesuffix(const char *name, char *out, const t_fourcc *types,
                                      long count);
KIV_EXPORT void fileformat_stripsuffixnosub(char *name, const t_fourcc *types, long count,
                                            long force);
KIV_EXPORT void fileformat_stripsuffix(char *name, const t_fourcc *types, long count);
KIV_EXPORT void fileformat_symtofiletype(symbol *s, t_fourcc *out);
KIV_EXPORT void fileformat_filetypetosym(t_fourcc type, symbol **out);
KIV_EXPORT void fileformat_typetostring(t_fourcc type, char *out); /* 5 bytes */

/* Sniffing and the type of a file on disk. */
KIV_EXPORT long fileformat_sniff(const char *name, short path, t_fourcc *type,
                                 const t_fourcc *types, long count);
KIV_EXPORT long fileformat_sniffdata(const void *data, long length, t_fourcc *type,
                                     const t_fourcc *types, long count);
KIV_EXPORT long fileformat_filetype(const char *name, short path, t_fourcc *type,
                                    const t_fourcc *types, long count, long sniff);
KIV_EXPORT long fileformat_filetype_foldertest(const char *name, short path, t_fourcc *type,
                                               const t_fourcc *types, long count, long sniff,
                                               long foldertest);
KIV_EXPORT long fileformat_ispkg(const char *name, short path, char *extension, t_fourcc *type);

/* File kinds. */
KIV_EXPORT void filekind_add(symbol *kind, symbol *extension, t_fourcc type, symbol *description);
KIV_EXPORT void filekind_define(long argc, atom *argv); /* "definekind" */
KIV_EXPORT void filekind_dump(void);                    /* "dumpkinds" */
KIV_EXPORT long filekind_getname(const char *name, short path, symbol **kind);
KIV_EXPORT long filekind_getname_fromfilename(const char *name, t_fourcc type, symbol **kind);
KIV_EXPORT void filekind_suffixtokindname(symbol *extension, symbol *typetext, symbol **out);
KIV_EXPORT long filekind_getfiletypes(symbol *kind, long *count, t_fourcc **types, char *allocated);
KIV_EXPORT void filekind_iconfileforname(symbol *kind, symbol *file);
/* The icon image (a t_jsurface) of a kind, read from the "fileicons" folder of
   the interfaces on first request and kept by the kind; for a name that is no
   kind, "<name>_icon.png" ("bogus_icon.png" for none) read anew each time and
   the caller's to destroy. Null when the image cannot be read. */
KIV_EXPORT void *filekind_nametoicon(symbol *kind);
KIV_EXPORT symbol *filekind_getparent(symbol *kind);
KIV_EXPORT symbol *filekind_geticonfile(symbol *kind);
KIV_EXPORT short filekind_getdefinedpath(symbol *kind);

KIV_END_C

#endif
