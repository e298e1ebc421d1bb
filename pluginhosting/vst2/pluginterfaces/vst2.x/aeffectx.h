/* The extended VST 2 interface: fst keeps it in the same header as the rest
   (see aeffect.h beside this one). */
#pragma once

#include "aeffect.h"
