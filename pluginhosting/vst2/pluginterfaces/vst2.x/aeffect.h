/* The VST 2 interface as the toolkit's VST hosting compiles it, on Debian's
   fst headers (found after this folder, which the build puts first for that
   one source). fst declares a speaker arrangement's speakers as a flexible
   array, so its record is 8 bytes; the toolkit sizes the record it hands to
   plug-ins as the interface has it, with room for eight speakers inline, and
   then writes every speaker of a stereo bus past the end of its allocation.
   The record is given that form here; the fields before it are fst's. */
#pragma once

#define VstSpeakerArrangement FstSpeakerArrangementWithFlexibleSpeakers
#include_next <pluginterfaces/vst2.x/aeffect.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement {
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
