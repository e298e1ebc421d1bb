// The "refbarwindow" (refbarwindow.cpp): the reference tab of a patcher
// window's sidebar, a hidden locked patcher titled "Documentation" holding
// a title, the reference list of the shown object (or the operators of a
// code-generator patcher) and a details pane. It follows the active window
// and its selection and keeps back and forward histories. Main thread.
#pragma once

#include "kiv/types.h"

// Registers the class; once.
void refbarwindow_initclass();
// Defines the "kiv" receiver's "refgen" and "ref_generate" messages, which
// are accepted and change nothing (reference pages are made at build time).
void refbarwindow_sethandlers();
// Opens a documentation link given as name/value pairs ("type", "name",
// "display"), with no window: the tutorial or vignette file found on the
// search path goes to the "kiv" receiver as "showdoc" with its full path; a
// file that is not found is reported and nothing is opened.
void refbarwindow_showdoc(object *window, long argc, atom *argv);
