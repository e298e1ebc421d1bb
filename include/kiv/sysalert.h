/* The platform alert: a message, an informative text and up to three
   buttons, each of which can be disabled; the answer is the button chosen,
   1 to 3 from the left. Until the application shell draws real alerts,
   every alert goes to the answerer set with sysalert_setanswerer, or, with
   none set, is written to the system log and answered with its first
   enabled button (what the Return key would choose). Main thread. */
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
   and answers the button chosen, 1 to 3; without an answerer the alert goes
   to the system log and the first enabled button is chosen (0: none). */
KIV_EXPORT long sysalert_advise(void *window, const char *text, const char *explanation,
                                const char *button1, const char *button2, const char *button3,
                                long enable1, long enable2, long enable3);
/* The answerer of every alert from now on; null restores the default. */
KIV_EXPORT void sysalert_setanswerer(sysalert_answer_fn fn, void *ctx);

KIV_END_C

#endif
