// The MIDI input and output objects: "notein" ... "pgmin", "midiin",
// "sysexin", "rtin", "noteout" ... "pgmout", "midiout", "midiparse" and
// "midiformat". Registered once by midiobjects_initclass, which also hands
// the MIDI system the input fan-outs.
#pragma once

void midiobjects_initclass();
// "midiparse" and "midiformat" (midiconvert.cpp); midiobjects_initclass calls it.
void midiconvert_initclass();
