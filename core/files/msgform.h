// The ready form of a message box's text, declared with the rest of what the
// file layer offers the floors above (core/internal/files.h), where the box
// that sends it lives.
#pragma once

#include "core/internal/files.h"
