/* JSON text of dictionaries and atom arrays. The reader is a table-driven,
   single-pass parser that reports failures as texts naming what was being
   parsed, with line, column and the text before the fault; the writer gives
   the exact layout of every JSON file the system writes (tabs, " : ",
   "[ ... ]", LF line breaks). A reader or writer belongs to one thread. */
#ifndef KIV_JSON_H
#define KIV_JSON_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/objectheader.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct _dictionary;
struct jsonreader_state;

struct _jsonreader {
  object ob;
  const char *text;               /* the text being parsed */
  int64_t length;                 /* bytes to parse */
  int64_t position;               /* offset of the byte being examined */
  int32_t state;                  /* parser state, or the action that followed a number */
  symbol *key;                    /* key of the member being read, null before the first */
  struct jsonreader_state *stack; /* partly built values; the reader's own */
  int64_t error;                  /* result of the last parse: 0 or -1 */
  int64_t line;                   /* from 1 */
  int64_t line_start;             /* offset of the last line break */
  int64_t column;                 /* "char" of the error text */
  int64_t final_mode;             /* mode of the top stack entry when the parse ended, -1 none */
  char *token;                    /* characters of the current string or number */
  int64_t token_length;
  int64_t token_capacity;
  int64_t escaped; /* the current token held a \u escape */
};

struct _jsonwriter {
  object ob;
  int64_t depth;          /* nesting level, 0 at the start */
  t_handle output;        /* the text, always terminated */
  int64_t length;         /* characters written */
  int64_t entry_written;  /* the dictionary being written has had an entry */
  unsigned char detached; /* 255: the output handle is the caller's */
};

typedef struct _jsonreader t_jsonreader;
typedef struct _jsonwriter t_jsonwriter;

/* The size of the buffer jsonreader_errorstring writes into. */
#define JSONREADER_ERRORSTRING_SIZE 512

/* Makes the "jsonreader" class, registered in "nobox"; later calls do nothing. */
KIV_EXPORT void jsonreader_initclass(void);
/* A new reader; null when memory runs out. */
KIV_EXPORT t_jsonreader *jsonreader_new(void);
/* The class's free method: frees the reader's parse state (free the reader
   with object_free). */
KIV_EXPORT void jsonreader_free(t_jsonreader *x);
/* On success the out atom holds a new dictionary (outermost '{') or atom
   array (outermost '['), owned by the caller; an empty or blank text gives 0
   and the empty atom; anything else that is not one whole value is -1. */
KIV_EXPORT long jsonreader_parse(t_jsonreader *x, const char *text, atom *out);
KIV_EXPORT long jsonreader_parse_len(t_jsonreader *x, const char *text, long length, atom *out);
/* Writes at most JSONREADER_ERRORSTRING_SIZE bytes. */
KIV_EXPORT long jsonreader_errorstring(t_jsonreader *x, const char *text, char *out);

/* Pointer just after the section that starts text, or null. */
KIV_EXPORT const char *json_skipsection(const char *text, char open, char close);
KIV_EXPORT const char *json_skipobject(const char *text);
KIV_EXPORT const char *json_skiparray(const char *text);

/* Makes the "jsonwriter" class, registered in "nobox"; later calls do nothing. */
KIV_EXPORT void jsonwriter_initclass(void);
/* A new writer with empty output; null when memory runs out. */
KIV_EXPORT t_jsonwriter *jsonwriter_new(void);
/* The class's free method: frees the output unless it was detached (free
   the writer with object_free). */
KIV_EXPORT void jsonwriter_free(t_jsonwriter *x);
/* Appends the dictionary, the array or the atom as JSON text; 0, or
   KIV_ERR_GENERIC for a null writer or value. */
KIV_EXPORT long jsonwriter_writedictionary(t_jsonwriter *x, struct _dictionary *d);
KIV_EXPORT long jsonwriter_writeatomarray(t_jsonwriter *x, t_atomarray *a);
KIV_EXPORT long jsonwriter_writeatom(t_jsonwriter *x, const atom *a);
/* The output so far as a terminated text in the writer's handle (null when
   nothing was written); 0, or KIV_ERR_GENERIC for null arguments. */
KIV_EXPORT long jsonwriter_getoutput(t_jsonwriter *x, t_handle *out);
/* With a non-zero flag the output outlives the writer and the caller frees it. */
KIV_EXPORT void jsonwriter_detachoutput(t_jsonwriter *x, long flag);

KIV_END_C

/* A json needs only the object header; code outside the kernel gets the
   object calls of kiv/object.h here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/object.h"
#endif

#endif
