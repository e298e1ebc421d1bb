// Value and text conversion of one parameter object (paramtext.cpp) and the
// MIDI note names. Buffers are the caller's, with the size given; nothing is
// written past it.

#pragma once

struct t_param_object;

// The text of a linear value into buf: 0, -1 for a unit style above 10.
long param_object_parameter_valuetostring(t_param_object *p, char *buf, long n, double linear);
// The same through the owner's "valuetostring" when it has one; into a new
// 256-byte text stored in *out when out is given, else into the object's own
// buffer. Empty without owner.
const char *param_object_parameter_string_get(t_param_object *p, char **out, double linear);
// The value of a text: 0 (also after a reported error), -1 for a unit style
// above 10. Text that fits no pattern leaves *out as it was.
long param_object_parameter_stringtovalue(t_param_object *p, double *out, const char *text);
// The same through the owner's "stringtovalue" when it has one; 0 when
// nothing was parsed.
double param_object_parameter_value_get(t_param_object *p, const char *text);

// A note name to its number (C3 is 60); -1 for a text that gives none.
long param_object_parameter_note2num(const char *text);
// The name of a note number.
long param_object_parameter_num2note(long note, char *buf, long n);
// "-" below 0, "+" above 127, else the note name (one octave up with
// octave_up).
long param_object_parameter_cnote2str(long note, char *buf, long n, char octave_up);
