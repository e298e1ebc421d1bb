// The ranges stored scheduler and display preferences are held to, so that a
// value one document sets cannot make every later run crawl. Used by the
// preference rows, the "kiv" receiver's messages and the event handler when
// they take or read a value; declared in core/internal/prefs.h, where the
// shell's event handler finds it.
#pragma once

#include "core/internal/prefs.h"
