// The tester box's drawing snippets: each draws into g over a box of
// width x height (1 x 1 under autoscale). The image, SVG and text snippets
// ask the tester that is painting for their data. Main thread.
#pragma once

#include "kiv/jgraphics.h"
#include "kiv/types.h"

typedef void (*t_tester_snippet)(t_jgraphics *g, double width, double height);

constexpr int kTesterSnippets = 30;

// What the painting tester holds for the snippets that need data.
struct TesterData {
    t_jsurface *image;
    t_jsvg *svg;
    symbol *text;
    t_jsurface **scroller;  // the scrolling snippet's persistent surface
    long *scrollRow;
};

// The tester being painted, set only while a snippet runs.
void tester_set_current(const TesterData *data);

t_tester_snippet tester_snippet(int index);
void tester_snippet_image(t_jgraphics *g, double width, double height);
void tester_snippet_svg(t_jgraphics *g, double width, double height);
