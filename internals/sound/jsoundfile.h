// The "jsoundfile" object: one sound file read, written and played through
// JUCE's audio formats and the raw format. Registered by jsoundfile_initclass.
#pragma once

void jsoundfile_initclass();
