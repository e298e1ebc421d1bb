// The parameter object's probes (see probes.h): its value model, text
// conversion and note names, reached by name from the tests.

#include "tests/probes/probes.h"

#include "parameter/paramobject.h"
#include "parameter/paramtext.h"

#include <cmath>
#include <cstring>

double param_object_valueprobe(object *x, const char *op, double v)
{
    auto *p = (t_param_object *)x;
    if (!std::strcmp(op, "clip_and_step"))
        return param_object_clip_and_step(p, v);
    if (!std::strcmp(op, "linear2real"))
        return param_object_linear2real(p, v);
    if (!std::strcmp(op, "real2linear"))
        return param_object_real2linear(p, v);
    if (!std::strcmp(op, "real2distance"))
        return param_object_real2distance(p, v);
    if (!std::strcmp(op, "distance2real"))
        return param_object_distance2real(p, v);
    if (!std::strcmp(op, "do_lval_set"))
        return param_object_parameter_do_lval_set(p, v);
    return NAN;
}

void param_object_fieldprobe(object *x, const char *field, double v)
{
    auto *p = (t_param_object *)x;
    if (!std::strcmp(field, "initialized"))
        p->initialized = v != 0;
    else if (!std::strcmp(field, "index"))
        p->index = (long)v;
    else if (!std::strcmp(field, "steps"))
        p->steps = (long)v;
    else if (!std::strcmp(field, "value_attr"))
        p->value_attr = v != 0 ? x : nullptr;
}

long param_object_textprobe(object *p, double linear, char *buf, long n)
{
    return param_object_parameter_valuetostring((t_param_object *)p, buf, n, linear);
}

long param_object_parseprobe(object *p, const char *text, double *out)
{
    return param_object_parameter_stringtovalue((t_param_object *)p, out, text);
}

long param_note_probe(const char *op, const char *text, long note, char *buf, long n)
{
    if (!std::strcmp(op, "note2num"))
        return param_object_parameter_note2num(text);
    if (!std::strcmp(op, "num2note"))
        return param_object_parameter_num2note(note, buf, n);
    if (!std::strcmp(op, "cnote2str"))
        return param_object_parameter_cnote2str(note, buf, n, 0);
    return -1;
}
