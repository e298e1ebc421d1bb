// The element stream of a patcher document's text, declared with the other
// parts of reading a document that the patcher library builds on.

#pragma once

#include "core/internal/files.h"
