// Every installed face's em ratio indexed ahead, as a windowed start-up's
// font worker indexes them.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "tests/probes/probes.h"

void jgraphics_emindexallprobe(void) { jg::em_index_all(); }
