/* The platform alert: a message, an informative text and up to three
   buttons, each of which can be disabled; the answer is the button chosen,
   1 to 3 from the left. With dialogs suppressed an alert is answered with
   its cancel button at once; otherwise it takes the next answer a test
   queued (test builds only) when there is one, else goes to the answerer
   set with sysalert_setanswerer (the application shell's alert window when
   it has a display), or, with none set, is posted to the console and
   answered with its cancel button. Main thread. */
#ifndef KIV_SYSALERT_H
#define KIV_SYSALERT_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct t_sysalert {
  const char *text;
  const char *explanation; /* never null; "" when there is none */
  const char *buttons[3];  /* null where a button is absent */
  char enabled[3];
  void *window;    /* the system window it is attached to, or null */
  long mainthread; /* 1 when shown on the main thread */
} t_sysalert;

typedef long (*sysalert_answer_fn)(void *ctx, const t_sysalert *alert);

/* Shows an alert of up to three buttons (each shown when named and enabled)
   and answers the button chosen, 1 to 3; without an answerer the alert is
   posted to the console and its cancel button answers (0: none). */
KIV_EXPORT long sysalert_advise(void *window, const char *text, const char *explanation,
                                const char *button1, const char *button2, const char *button3,
                                long enable1, long enable2, long enable3);
/* The answerer of every alert from now on; null restores the default. */
KIV_EXPORT void sysalert_setanswerer(sysalert_answer_fn fn, void *ctx);
/* The answer given when no one is there to choose, also what Escape and the
   window's close button choose: the enabled button titled "Cancel", else the
   first enabled button (callers put the harmless choice first); 0 for none. */
KIV_EXPORT long sysalert_cancelbutton(const t_sysalert *alert);

KIV_END_C

#endif
