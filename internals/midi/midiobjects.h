// The MIDI input and output objects: "notein" ... "pgmin", "midiin",
// "sysexin", "rtin", "noteout" ... "pgmout", "midiout", "midiparse" and
// "midiformat". Registered once by midiobjects_initclass, on their first
// use; the MIDI system gets the input fan-outs at start-up.
#pragma once

void midiobjects_initclass();
// Hands the MIDI system the input fan-outs and the port-deleted handler,
// before its threads deliver input; midiobjects_initclass calls it too.
void midiobjects_sethandlers();
// "midiparse" and "midiformat" (midiconvert.cpp); midiobjects_initclass calls it.
void midiconvert_initclass();
