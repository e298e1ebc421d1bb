// Kernel-internal parts of calling with typed argument lists: the call of a
// stored method as the shape it really has, and the reading of type letters
// into atoms (shared with the message buffers' letter inserts). The exported
// layer is include/kiv/funcall.h.

#pragma once

#include "kiv/funcall.h"

#include <cstdarg>

// Methods are stored as the general method shape; this calls one as the
// function of the argument types given (their types decide the registers).
template <typename R = void *, typename... A> R funcall_as(method f, A... args)
{
    return reinterpret_cast<R (*)(A...)>(reinterpret_cast<void (*)(void)>(f))(args...);
}

// A function of any shape stored as the general method shape.
template <typename F> method funcall_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// At most this many atoms are made from one string of type letters.
constexpr long FUNCALL_LETTER_ATOMS = 32;

// Reads values from ap as the letters say ('f' double kept at single
// precision, 'l' int, 's' symbol, 'o' object; other letters take nothing)
// into at most `room` atoms; the count made. Letters past the room are not
// read, and take no value from ap.
long funcall_letteratoms(const char *letters, va_list ap, atom *atoms, long room);
