// The movie decoder: opens a movie file on ffmpeg's libraries, tells its
// length and frame size, and decodes the picture showing at a given time
// into a 32-bit image. The lesson window's movie uses it, and the file
// browser's video previews will. A file is outside input: every failure is a
// result, never a crash or an endless read, and a movie larger than
// MOVIEDECODER_MAXSIDE pixels on a side is refused. One decoder is used by
// one thread at a time; different decoders may run on different threads.
#pragma once

#include <cstdint>

struct t_moviedecoder;

enum t_moviedecoder_err {
    MOVIEDECODER_ERR_NONE = 0,
    MOVIEDECODER_ERR_NOTFOUND = -1,  // the file cannot be opened
    MOVIEDECODER_ERR_FORMAT = -2,    // not a movie this build reads, or damaged
    MOVIEDECODER_ERR_NOVIDEO = -3,   // a movie without a picture stream
    MOVIEDECODER_ERR_TOOLARGE = -4,  // frames wider or taller than the limit
    MOVIEDECODER_ERR_DECODE = -5,    // no picture could be decoded at that time
    MOVIEDECODER_ERR_PARAM = -6      // a null decoder or buffer
};

enum { MOVIEDECODER_MAXSIDE = 8192 };

// Opens the movie at the native path; on success *out holds a decoder to close
// with moviedecoder_close, otherwise *out is null.
t_moviedecoder_err moviedecoder_open(const char *path, t_moviedecoder **out);

// Frees the decoder and everything it holds; null is allowed.
void moviedecoder_close(t_moviedecoder *m);

// The movie's length in seconds; 0 when the file does not say.
double moviedecoder_duration(const t_moviedecoder *m);

// The frame size in pixels.
void moviedecoder_framesize(const t_moviedecoder *m, long *width, long *height);

// Decodes the picture showing at `seconds` (the last frame starting at or
// before it, or the first frame when none does) and writes it into pixels as
// width x height 32-bit words of premultiplied ARGB in the machine's byte
// order (opaque), `rowbytes` apart, and nothing else: the bytes between rows
// and past the last row's width stay as they were. Times past the end give
// the last frame.
t_moviedecoder_err moviedecoder_frameat(t_moviedecoder *m, double seconds, uint8_t *pixels,
                                        long rowbytes);

// The text of a result, for console lines.
const char *moviedecoder_errortext(t_moviedecoder_err err);
