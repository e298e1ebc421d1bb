/* The file object "obfile" of the "nobox" name space: a file found on the
   search path or at a full path, read and written as bytes, characters,
   strings, lines and numbers in a chosen byte order and line break. Made by
   name with object_new; main thread, like the file handles it holds. */
#ifndef KIV_CORE_OBFILE_H
#define KIV_CORE_OBFILE_H

/* Registers the class and its symbols; start-up calls it once. */
void obfile_initclass(void);

#endif
