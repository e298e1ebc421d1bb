// The file browser's boxes, made by class name in the browser's panels and
// windows: "results" (a list fed by a controller), "photogrid" (a grid
// of thumbnails fed by the same controllers), "rolodex" (a strip of index
// tabs for an alphabetical list) and "details" (a description panel with
// action links). Each set-up registers its class in "box" once; start-up
// calls them.
#pragma once

void results_initclass(void);
void photogrid_initclass(void);
void rolodex_initclass(void);
void details_initclass(void);
// The toolbar's title item object "toolbartitle" (nobox).
void toolbartitle_initclass(void);
// The calendar stream box "calendarstream" and its data model.
void calendarstream_initclass(void);
// The documentation and file browser windows "unibrowser" (nobox).
void unibrowser_initclass(void);
// The browser windows' preferences and the "docintro" message, which the
// start defines before the class is made with the first window; once.
void unibrowser_startup(void);
// Frees every open documentation and file browser window; at quit, while
// the toolkit still runs (the kinds' open state is kept for the next start).
void unibrowser_freeall(void);
