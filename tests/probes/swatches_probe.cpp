// The colour swatches put back as a fresh program has them, so that each
// test starts from the defaults with nothing read or changed.

#include "jpatcherlib/look/JColourSelector.h"
#include "tests/probes/probes.h"

KIV_EXPORT void swatches_reset(void)
{
    ColourSwatches::table() = ColourSwatches::defaults();
    ColourSwatches::changed = false;
    ColourSwatches::loaded = false;
}
