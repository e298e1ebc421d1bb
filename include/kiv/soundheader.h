/* Sound-file headers: the reader fills one record from a WAVE (including
   the extensible format), AIFF, AIFC or AU header; the writer writes a whole
   header in front of sample data of known size. Sample data itself is not
   read. No shared state; any thread. */
#ifndef KIV_SOUNDHEADER_H
#define KIV_SOUNDHEADER_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/sysfile.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Four-character codes, most significant byte first. */
#define SNDFILE_FOURCC(a, b, c, d)                                                                 \
  (((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d))

typedef struct soundfile_info_record {
  int32_t srate;      /* frames per second (an AIFF rate is truncated) */
  int64_t datasize;   /* bytes of sample data */
  int64_t samplesize; /* bytes per sample of one channel */
  uint32_t filetype;  /* the type the file was read as */
  uint32_t format;    /* "NONE", "UNSN", "FL32", "FL64", "ALAW", "ULAW" or "????" */
  int32_t unused;
  char name[128];    /* the name as passed, cut to fit */
  int32_t bigendian; /* 1 when the samples are stored big-endian */
  int32_t channels;
  int64_t frames;     /* datasize / framesize */
  char *inst;         /* AIFF "INST" chunk, in processor order where swapped; caller frees */
  char *mark;         /* AIFF "MARK" chunk, in processor order where swapped; caller frees */
  int64_t framesize;  /* channels x samplesize */
  int64_t dataoffset; /* byte position of the first sample */
} soundfile_info_record;

/* Reads the header of a file named in a folder; type 0 finds the type from
   the file. 0, -1 for a header that cannot be read, or the open's error. */
KIV_EXPORT long sndfile_info(const char *filename, short path, uint32_t filetype,
                             soundfile_info_record *info);
KIV_EXPORT long soundfile_info(const char *filename, short path, uint32_t filetype,
                               soundfile_info_record *info);
/* The same on an open handle, read from its start; the name is left empty. */
KIV_EXPORT long sndfile_info_fromhandle(t_filehandle fh, uint32_t filetype,
                                        soundfile_info_record *info);
/* Writes a header at the handle's position: "WAVE", "AIFF" (AIFC when the
   format is not "NONE") or "ULAW" (AU). 0, -1 for another type, or the
   write's error. */
KIV_EXPORT long sndfile_writeheader(t_filehandle fh, uint32_t filetype, int64_t datasize,
                                    long channels, long samplesize, long srate, uint32_t format);

/* 80-bit extended (big-endian, as AIFF stores rates) from and to a double.
   An exponent of all ones gives an infinity or a NaN. */
KIV_EXPORT double sndfile_ieee80_to_double(const unsigned char *bytes);
KIV_EXPORT void sndfile_double_to_ieee80(double value, unsigned char *bytes);

KIV_END_C

#endif
