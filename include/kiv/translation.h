/* Localisation: interface text is written in English and translated when it
   is shown, through one table from English text to translated text filled at
   start-up from the string tables of the chosen translation folder. Text
   without an entry stays English. The text calls may be used from any thread
   once start-up is over; mayquote is for the main thread. */
#ifndef KIV_TRANSLATION_H
#define KIV_TRANSLATION_H

#include <stddef.h>

#include "kiv/symbol.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The translation of the symbol in the current table; the symbol itself when
   it has none (or an empty one), null for null. */
KIV_EXPORT symbol *symbol_tr(symbol *s);
/* The symbol of the text, translated while a translation is active. */
KIV_EXPORT symbol *gensym_tr(const char *text);
/* The translated text while a translation is active, else the text itself. */
KIV_EXPORT const char *str_tr(const char *text);
/* Formats into a buffer of `size` bytes with the translated format, which is
   used only when its conversions are exactly the English format's; the count
   of characters written (never more than size - 1) is returned. */
KIV_EXPORT long sprintf_tr(char *buffer, size_t size, const char *format, ...) KIV_PRINTF(3, 4);
/* The text itself when it starts and ends with a double quote or has no
   space; otherwise the text in double quotes, in one static buffer (valid
   until the next call; texts over 510 characters are cut). */
KIV_EXPORT const char *mayquote(const char *text);

/* The translation of an English format when its conversion specifiers match
   the English ones one for one; otherwise the English format itself. */
KIV_EXPORT const char *translation_checkedformat(const char *format);
/* 1 when both formats have the same conversion specifiers in the same order. */
KIV_EXPORT long translation_formatsmatch(const char *english, const char *translated);

/* String tables: parse a whole file's text into the table. */
KIV_EXPORT void translation_parsecsv(const char *text, long length);
KIV_EXPORT void translation_parsequoted(const char *text, long length);
KIV_EXPORT void translation_clear(void);
KIV_EXPORT void translation_addentry(symbol *english, symbol *translated);

/* Start-up, language choice and the interface folder. */
KIV_EXPORT void translation_init(void);
KIV_EXPORT void translation_initpreferences(void);
KIV_EXPORT void translation_initpaths(void);
KIV_EXPORT long translation_set(symbol *language);
KIV_EXPORT symbol *translation_current(void);
KIV_EXPORT const char *translation_languagelist(void);
KIV_EXPORT void translation_getpreferredlanguage(symbol **code, symbol **name);
KIV_EXPORT long translation_getinterfacepath(const char *filename, short *pathid);

/* Asks the translation server (its base address, "https://..."; a local
   "file://" tree serves tests and offline mirrors) which string tables it
   offers and downloads the newer ones into the user's translations folder.
   Runs only when asked; 0 when the list could be read. */
KIV_EXPORT long translation_checkupdates(const char *baseurl);

KIV_END_C

/* Whether a name is plain is the file layer's (kiv/fileops.h); code outside
   the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/fileops.h"
#endif

#endif
