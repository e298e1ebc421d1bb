// The nesting bound of XML that reaches a reader which recurses once per
// level: xmldepth_check and its limit, kept with the kernel's shared helpers,
// which the patcher library's XML readers use too. Any thread.

#pragma once

#include "core/internal/callcast.h"
