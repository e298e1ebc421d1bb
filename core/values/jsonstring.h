// Reading one JSON string, its escapes decoded into UTF-8 (json_read_string,
// kept with the kernel's shared helpers, which the web pages' reader uses
// too). Plain functions, any thread.

#pragma once

#include "core/internal/callcast.h"
