// What the two web page boxes ("jweb" on the embedded layer and the
// run-only build's box on the system web view) do alike: keep the engine's
// loop running, draw a page's pixels or the grey placeholder into a view,
// map a view's point onto the page, and give the patcher the page's title.
// Main thread.
#pragma once

#include "jpatcherlib/web/webpage.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"

// Runs the engine's loop from the message thread from now on, until
// webbox_stop_pumping.
void webbox_keep_pumping();
void webbox_stop_pumping();
// The grey placeholder with the address ("jweb" when empty) and title.
void webbox_placeholder(t_jgraphics *g, const t_rect &r, symbol *url, symbol *title);
// Draws the page scaled to the box's rectangle in the view and asks the page
// to follow the box's size. False (nothing drawn) before the page painted.
bool webbox_draw_page(WebPage *page, object *box, object *view);
// The view's point on the page, which is drawn scaled to the box until it
// follows the box's new size.
void webbox_page_point(WebPage *page, object *box, object *view, t_pt pt, int &x, int &y);
// The patcher's title (and its first view's) becomes "prefix: title", or
// the title alone with an empty prefix.
void webbox_patcher_title(object *box, symbol *prefix, symbol *title);
