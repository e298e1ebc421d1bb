// Kernel-internal reads of the options the "kiv" receiver's option messages
// store. Plain words, read without a lock.

#pragma once

// Non-zero while "testing_dialogsuppress" asks the file and text dialogs to
// return at once as cancelled.
long kivoptions_dialogsuppress(void);
// The safe-mode mark: start-up and the package scan skip user content.
long kivoptions_safemode(void);
