// The audio browser's preview: its patcher, and the hooks through which it
// makes and reports to its play-circle component, filled by the tests.

#include "tests/probes/probes.h"

#include "core/filedb/ownerbase.h"
#include "jpatcherlib/styles/paletteboxes.h"

KIV_EXPORT object *audioowner_previewprobe(object *owner) { return audio_previewpatcher(owner); }

KIV_EXPORT void audioowner_hooksprobe(void *(*make)(object *owner),
                                      void (*setprogress)(void *component, double progress),
                                      void (*reset)(void *component))
{
    if (!make && !setprogress && !reset) {
        previewcircle_register();  // the interface layer's circles again
        return;
    }
    previewcomponent_hooks hooks = {make, setprogress, reset};
    audio_setpreviewhooks(&hooks);
}
