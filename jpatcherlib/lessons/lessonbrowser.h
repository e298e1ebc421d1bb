// Layer jpatcherlib/lessons. The lesson browser's parts: the "lessonbrowser"
// object with its patcher of level bars, topic menu and list, the
// "lessonlist" box that shows the browser's filtered lessons as large rows,
// and the row record the list's components paint from. Main thread.

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/lesson.h"
#include "kiv/types.h"

#include <string>

// What one row of the list shows.
struct LessonRow {
    t_jsurface *cover = nullptr;                   // the catalogue keeps it
    std::string title, description, status, date;  // date "" when undated
    long code = LESSON_NOTSTARTED;
    bool isnew = false;
};

// Registers "lessonbrowser" and "lessonlist"; once.
void lessonbrowser_initclass();
void lessonlist_initclass();

// The browser's filtered lessons: their count and lesson i (null past the
// end).
long lessonbrowser_filteredcount(object *browser);
t_lesson *lessonbrowser_filtered(object *browser, long i);
// Opens a local lesson or starts downloading a remote one that is not
// already downloading.
void lessonbrowser_activate(t_lesson *x);
// The row of lesson x.
void lessonbrowser_row(t_lesson *x, LessonRow *row);

// The list box's answers, for its components: the number of rows, row r
// (false past the end), and a click on row r.
long lessonlist_count(object *box);
bool lessonlist_row(object *box, long r, LessonRow *row);
void lessonlist_clicked(object *box, long r);
