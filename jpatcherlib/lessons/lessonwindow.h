// Layer jpatcherlib/lessons. The lesson window, the scrubber box over its
// time line and the step popup beside the lesson's patcher: the pieces
// lesson_open puts together while a lesson is open. Main thread.

#pragma once

#include "kiv/lesson.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The system font's name and a named interface colour (light grey when the
// name is unknown), as the lesson views draw with them.
const char *lesson_systemfont();
t_jrgba lesson_colour(const char *name);
// The same as the toolkit draws them: the named colour, and the system font
// at a size, bold or plain.
juce::Colour lesson_jucecolour(const char *name);
juce::Font lesson_jucefont(float size, bool bold);
// A comment box's text as it stands, and a box's patching rectangle; both
// do nothing for a null box.
void lesson_settext(object *box, const char *text);
void lesson_setrect(object *box, double x, double y, double w, double h);
// Detaches owner from the object in *field and frees it, the field cleared
// first so that the object's "free" notice finds it gone.
void lesson_release(object *owner, object **field);

// Registers "lessonwindow", "scrubber", "lessondesc" and "lessondescui";
// once.
void lessonwindow_initclass();
void scrubber_initclass();
void lessondesc_initclass();

// lessonwindow_new and lessondesc_new are in kiv/lesson.h.

// The window answers "poll" (one tick of its clock: read the movie, check
// the step's end), "getbox" with a role ("headline", "range", "scrubber",
// "prev", "next", "play", "replay", "movie", "steplabel", "stepcomment",
// "time"; null for another) and "getstate" (step, time and duration in
// milliseconds, the step popup shown or null).
