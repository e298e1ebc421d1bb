// The colour well box ("colorwell") as its components and its popup see it:
// the record, the calls a component makes on its owner. Main thread.
#pragma once

#include "kiv/jbox.h"
#include "kiv/jfill.h"

#include <string>

class ColorWellComponent;
template <class ComponentType> class ViewComponents;

struct t_colorwell {
    t_jbox box;
    t_jfill fill;           // "filltype", "color", "color1", "color2", "angle", "proportion"
    symbol *colorattrname;  // also "label"
    long popupoffset;
    double popupclosetime;  // wall clock, milliseconds
    symbol *preview;
    double bgcolor[4];
    char draggable;
    symbol *dragrole;
    char isfillattr;
    double pickercolor[4];
    symbol *captiontext;
    object *captionview;
    object *popup;  // the open colour popup, or null
    symbol *stylemapname;
    object *view;                                    // the view attached to, or null
    ViewComponents<ColorWellComponent> *components;  // owned; one for each view
    object *caption;                                 // owned
    object *proxy;    // owned; the colour panel's link, made on first use
    t_rect lastrect;  // where the popup was last placed (view coordinates)
};

void colorwell_initclass(void);
// A click on the well: opens the popup, or closes the open one.
void colorwell_showpopup(t_colorwell *x);
void colorwell_showcaption(t_colorwell *x);
void colorwell_hidecaption(t_colorwell *x);
// The text form of a drag of the well (empty unless "draggable").
std::string colorwell_dragdescription(t_colorwell *x);
