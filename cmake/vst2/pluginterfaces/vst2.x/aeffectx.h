// The extended VST 2 interface: fst keeps it in the same header.
#pragma once

#include "aeffect.h"
