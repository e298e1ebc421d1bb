// The VST 2 interface for the toolkit's VST host, from Debian's fst headers.
// The toolkit sizes a speaker arrangement as the published record, with room
// for eight speakers inside it, and writes that many; fst declares the
// speaker array open-ended, so the toolkit's allocations came out 8 bytes
// long and every stereo plug-in load wrote past them. The arrangement is
// given its full published layout here; everything else is fst's own.
#pragma once

#define FST2VST 1
#define VstSpeakerArrangement FstOpenSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement {
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
