/* User gestures: one continuous action of the user (press, drag, release).
   While a gesture is current, objects that change a value continuously can
   subscribe a function that runs once when the gesture ends, so the whole
   drag becomes one undoable step. Each thread has at most one current
   gesture; nothing here takes a lock. */
#ifndef KIV_GESTURE_H
#define KIV_GESTURE_H

#include "kiv/linklist.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The owner the box component uses for the gestures it brackets a mouse
   press with. */
#define USERGESTURE_OWNER_BOX ((void *)1)

/* One subscriber: called as function(argument). */
typedef struct _usergesture_subscriber {
  method function;
  void *argument;
} t_usergesture_subscriber;

typedef struct _usergesture {
  void *owner;             /* who began it: an object, or USERGESTURE_OWNER_BOX */
  t_linklist *subscribers; /* of t_usergesture_subscriber, made on the first add; owns them */
} t_usergesture;

/* Makes a gesture the calling thread's current one; one that was current is
   replaced without being ended. */
KIV_EXPORT t_usergesture *usergesture_begin(void *owner);
/* Calls the current gesture's subscribers in the order they were added,
   frees it and leaves the thread with none. Nothing without a gesture. */
KIV_EXPORT void usergesture_end(void);
/* 1 when the pair was added, 0 without a current gesture or when an equal
   pair is there already. */
KIV_EXPORT long usergesture_add_tarsk_undo_subscriber(method function, void *argument);
KIV_EXPORT long usergesture_isowner(void *owner);
KIV_EXPORT t_usergesture *usergesture_get(void);
KIV_EXPORT void usergesture_set(t_usergesture *gesture);
/* A gesture that is not made current. */
KIV_EXPORT t_usergesture *usergesture_new(void *owner);
/* Frees a gesture and its subscribers without calling them. */
KIV_EXPORT void usergesture_free(t_usergesture *gesture);

KIV_END_C

#endif
