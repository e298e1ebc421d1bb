/* The MIDI event buffer of the run-only program's plug-in wrapper: a count,
   a capacity and that many events of four bytes (status and up to three
   data bytes), made and released as one block. */
#ifndef KIV_MIDIEVENTBUF_H
#define KIV_MIDIEVENTBUF_H

#include "kiv/types.h"

#include <stdint.h>

KIV_BEGIN_C

typedef struct _midieventbuf {
  long count;
  long capacity;
  uint8_t events[1][4]; /* capacity events follow the header */
} t_midieventbuf;

/* A buffer of that many events (at least 1), empty; null when out of memory. */
KIV_EXPORT t_midieventbuf *midieventbuf_new(long capacity);
KIV_EXPORT void midieventbuf_free(t_midieventbuf *b);
/* Stores the event as the next one: 0, or -1 when the buffer is full. */
KIV_EXPORT long midieventbuf_append(t_midieventbuf *b, const uint8_t event[4]);
/* The event at *index into event, *index moved on: 0, or -1 at the end. */
KIV_EXPORT long midieventbuf_getnext(t_midieventbuf *b, long *index, uint8_t event[4]);
/* The event at index, or null past the end. */
KIV_EXPORT uint8_t *midieventbuf_nth(t_midieventbuf *b, long index);
KIV_EXPORT void midieventbuf_clear(t_midieventbuf *b);
/* 1 when it holds no event. */
KIV_EXPORT long midieventbuf_isempty(t_midieventbuf *b);

KIV_END_C

#endif
