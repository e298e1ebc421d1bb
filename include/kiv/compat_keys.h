/* Old keyboard and mouse state queries and the cursor move, answered by the platform layer:
   which modifier keys are down, whether the left mouse button is, and a cancel key press. The
   rest of the old calls are kiv/compat.h's. */
#ifndef KIV_COMPAT_KEYS_H
#define KIV_COMPAT_KEYS_H

#include "kiv/compat.h"

KIV_BEGIN_C

/* Moves the mouse pointer to the screen position x (upper 16 bits) and y
   (lower 16 bits), both signed; nothing without a display. */
KIV_EXPORT void movecursor(long packed);

/* Key and mouse state, by the old virtual key codes: 55 Command, 56 Shift,
   57 Caps Lock, 58 Option, 59 Control. On Linux Command and Control are
   Ctrl and Option is Alt; without a display nothing is held. */
KIV_EXPORT long IsKeyDown(long code);
KIV_EXPORT long CmdKeyDown(void);
KIV_EXPORT long ShiftKeyDown(void);
KIV_EXPORT long AlphaLockDown(void);
KIV_EXPORT long OptionKeyDown(void);
KIV_EXPORT long CtrlKeyDown(void);

/* 256 Command, 512 Shift, 1024 Caps Lock, 2048 Option, 4096 Control. */
KIV_EXPORT long CurrentOptionKeysDown(void);
KIV_EXPORT long CmdPeriodDown(void);
KIV_EXPORT long AnyKeyDown(void);
KIV_EXPORT long IsLeftMouseButtonDown(void);

KIV_END_C

#endif
