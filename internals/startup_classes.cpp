// The classes that windows, documents and outside callers find by name
// (class_findbyname) and that their modules would otherwise register only on
// first use: projects and their tool windows, packages, the calendar and
// lesson windows, the template and format popups, the explorer, the web
// box's history, the search token and the texts collections. Run once from
// the built-in classes' start-up; every registration below is idempotent.

#include "kiv/internals.h"

#include "core/files/projects.h"
#include "core/filedb/objectcollection.h"
#include "core/filedb/searchterm.h"
#include "jpatcherlib/formatpalette/formatpalette_internal.h"
#include "jpatcherlib/lessons/lessonbrowser.h"
#include "jpatcherlib/lessons/lessonwindow.h"
#include "jpatcherlib/projects/ProjectViewComponent.h"
#include "jpatcherlib/projectwindows/toolviewer.h"
#include "jpatcherlib/view/popups/calendarwindow.h"
#include "kiv/calendar.h"
#include "kiv/dependencylist.h"
#include "kiv/jweb.h"
#include "kiv/project.h"
#include "kiv/saveastemplate.h"

KIV_EXPORT void internals_startupclasses(void)
{
    project_init();
    projectview_initclass();
    dependency_initclass();
    dependencylist_initclass();
    dependencies_initclass();
    resolveconflicts_initclass();
    packages_initclass();
    calendar_initclass();
    calendarwindow_initclass();
    lessonwindow_initclass();
    lessonlist_initclass();
    saveastemplatewindow_initclass();
    formatpalette_initclass();
    jweb_history_init();
    searchterm_token_initclass();
    objectcollection_initclass();
}
