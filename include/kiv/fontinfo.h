/* The font table of older documents, which name fonts by number: numbers to
   names and back (names compared without regard to case), the scaling of
   old font sizes, and text of older single-byte and legacy text encodings
   converted to UTF-8. Filled at start-up; main thread. */
#ifndef KIV_FONTINFO_H
#define KIV_FONTINFO_H

#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The platform text encodings fontinfo_convert knows, by their old numbers. */
enum {
  FONTINFO_ENCODING_MACROMAN = 0,
  FONTINFO_ENCODING_MACJAPANESE = 1,
  FONTINFO_ENCODING_MACCHINESETRAD = 2,
  FONTINFO_ENCODING_MACKOREAN = 3,
  FONTINFO_ENCODING_MACCYRILLIC = 7,
  FONTINFO_ENCODING_MACCHINESESIMP = 25,
  FONTINFO_ENCODING_MACCENTRALEURROMAN = 29,
  FONTINFO_ENCODING_MACICELANDIC = 37,
  FONTINFO_ENCODING_ISOLATIN1 = 0x0201,
  FONTINFO_ENCODING_ISOLATIN2 = 0x0202,
  FONTINFO_ENCODING_WINDOWSLATIN1 = 0x0500,
  FONTINFO_ENCODING_WINDOWSLATIN2 = 0x0501,
  FONTINFO_ENCODING_WINDOWSCYRILLIC = 0x0502,
  FONTINFO_ENCODING_USASCII = 0x0600,
  FONTINFO_ENCODING_SHIFTJIS = 0x0A01,
  FONTINFO_ENCODING_UTF8 = 0x08000100
};

/* Conversion statuses besides 0: some characters had no mapping and were
   replaced; the encoding is not one of the above. */
enum { FONTINFO_USEDFALLBACKS = -8783, FONTINFO_UNSUPPORTED = -8738 };

/* Fills the font table with the built-in fonts once; later calls do nothing. */
KIV_EXPORT void fontinfo_init(void);
/* Adds number and name to both directions; a later entry wins. 0. */
KIV_EXPORT long fontinfo_add(void *ignored, long number, symbol *name);
/* The name under the number, else "Arial". */
KIV_EXPORT symbol *fontinfo_getname(long number);
/* The number under the name, any case; -1 when unknown. */
KIV_EXPORT long fontinfo_getnumber(symbol *name);
/* An old font size times the import font scale. */
KIV_EXPORT double fontinfo_getsize(long size);
KIV_EXPORT char fontinfo_prefcheckencoding(void);
KIV_EXPORT long fontinfo_getencoding(void);

/* Text in the encoding to new UTF-8 text (*out, freed with sysmem_freeptr):
   0, FONTINFO_USEDFALLBACKS, or an error status with "error %ld converting
   text" posted on the object and no output. */
KIV_EXPORT long fontinfo_convert(object *x, const char *text, long length, long encoding,
                                 char **out);
/* UTF-8 text that was really bytes of the encoding read as Mac Roman, made
   right: back to those bytes, then converted as above; -1 when the text has
   no Mac Roman form. */
KIV_EXPORT long fontinfo_reconvert(object *x, const char *text, long length, long encoding,
                                   char **out);
/* fontinfo_reconvert on the handle's text, replaced only on a clean
   conversion. */
KIV_EXPORT void fontinfo_reconverthandle(object *x, t_handle text, long encoding);

KIV_END_C

#endif
