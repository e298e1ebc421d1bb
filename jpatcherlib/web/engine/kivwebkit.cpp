// The web engine module: see kivwebkit.h. One engine context for the
// process, with ephemeral website data (nothing a page stores outlives the
// process; the engine's own caches follow XDG_CACHE_HOME); the two custom
// schemes are registered on it and answer every load with an error, so a
// request never becomes a page. File pages may not read other files.

#include "kivwebkit.h"
#include "contextmenu.h"
#include "tilecopy.h"

#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <initializer_list>

// Runs web pages in off-screen GTK windows and hands each one to its host as a pixel buffer with
// callbacks. Damage, load steps, input and a timer all ask for a snapshot, whose result is copied
// into the page's surface and reported as changed rectangles. Input goes the other way: the host's
// calls become made GDK events sent through GTK. The page pointer is the user data of signals,
// timer and asynchronous calls, so kivwebkit_page_free has to disconnect and cancel them before it
// deletes the page. kivwebkit_init must succeed before a page is made, and the main loop must turn
// for results to arrive.
struct kivwebkit_page {
    // Holds the view; destroying the window releases the view with it.
    GtkWidget *window = nullptr;
    WebKitWebView *view = nullptr;
    // The page keeps its own reference, dropped in kivwebkit_page_free.
    WebKitUserContentManager *content = nullptr;
    kivwebkit_callbacks callbacks{};
    cairo_surface_t *pixels = nullptr;  // the last copy handed out
    // Snapshots: one at a time; a request while one runs asks for another.
    GCancellable *snapshot = nullptr;
    bool again = false;
    // Source id of the repeating timer; 0 means there is none.
    guint poll = 0;
    // The engine's last answers to "can it run now", by command.
    int can[6] = {0, 0, 0, 0, 0, 0};
    GCancellable *queries = nullptr;  // cancelled when the page goes
    bool filter_menu = false;
};

namespace {

// Made once by kivwebkit_init and shared by the views of all pages.
WebKitWebContext *g_context = nullptr;
int g_started = 0;  // 1 running, -1 no display, -2 shut down

// The page a scheme request comes from, found by its view.
kivwebkit_page *page_of(WebKitWebView *view)
{
    return view ? (kivwebkit_page *)g_object_get_data(G_OBJECT(view), "kivwebkit-page") : nullptr;
}

void on_scheme(WebKitURISchemeRequest *request, gpointer)
{
    kivwebkit_page *page = page_of(webkit_uri_scheme_request_get_web_view(request));
    // The page is null when the view is no longer tied to one; the request is still finished
    // below, so it does not hang.
    if (page && page->callbacks.scheme)
        page->callbacks.scheme(page->callbacks.ctx, webkit_uri_scheme_request_get_uri(request));
    GError *error = g_error_new_literal(g_quark_from_static_string("kiv"), 1, "not a page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Only strings are passed on; a number or object posted by the page is dropped. The text is freed
// after the callback, so a receiver that keeps it must copy it.
void on_message(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer data)
{
    kivwebkit_page *page = (kivwebkit_page *)data;
    JSCValue *value = webkit_javascript_result_get_js_value(result);
    if (!page->callbacks.message || !jsc_value_is_string(value))
        return;
    char *text = jsc_value_to_string(value);
    page->callbacks.message(page->callbacks.ctx, text);
    g_free(text);
}

void on_uri(WebKitWebView *view, GParamSpec *, gpointer data)
{
    kivwebkit_page *page = (kivwebkit_page *)data;
    // Null until the view has an address; the host then gets an empty string.
    const char *uri = webkit_web_view_get_uri(view);
    if (page->callbacks.address)
        page->callbacks.address(page->callbacks.ctx, uri ? uri : "");
}

void on_title(WebKitWebView *view, GParamSpec *, gpointer data)
{
    kivwebkit_page *page = (kivwebkit_page *)data;
    const char *title = webkit_web_view_get_title(view);
    if (page->callbacks.title)
        page->callbacks.title(page->callbacks.ctx, title ? title : "");
}

void report(kivwebkit_page *page, int x, int y, int w, int h)
{
    if (page->callbacks.damage)
        page->callbacks.damage(page->callbacks.ctx, x, y, w, h);
}

// Takes a new snapshot into the page's copy: the whole frame when the size
// changed, else only the tiles that differ, each run reported as damage.
void take(kivwebkit_page *page, cairo_surface_t *shot)
{
    const int w = cairo_image_surface_get_width(shot), h = cairo_image_surface_get_height(shot);
    if (w <= 0 || h <= 0)
        return;
    // Whatever the format of the shot, the copy is ARGB32, so tilecopy and the host can count on
    // four bytes a pixel.
    cairo_surface_t *fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t *cr = cairo_create(fresh);
    // SOURCE replaces the pixels with their alpha; the default operator would blend them over the
    // new surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, shot, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing has to reach memory before the bytes are read directly.
    cairo_surface_flush(fresh);
    if (!page->pixels || cairo_image_surface_get_width(page->pixels) != w ||
        cairo_image_surface_get_height(page->pixels) != h) {
        if (page->pixels)
            cairo_surface_destroy(page->pixels);
        // The page takes over the new surface here, so this branch must not destroy it.
        page->pixels = fresh;
        report(page, 0, 0, w, h);
    } else {
        // Both surfaces have the same width and format, so one stride serves for both.
        const int stride = cairo_image_surface_get_stride(fresh);
        tilecopy_update(cairo_image_surface_get_data(page->pixels),
                        cairo_image_surface_get_data(fresh), w, h, stride,
                        [page](int x, int y, int rw, int rh) { report(page, x, y, rw, rh); });
        // The bytes were changed behind cairo's back, so it has to be told.
        cairo_surface_mark_dirty(page->pixels);
        cairo_surface_destroy(fresh);
    }
    // Comes after all damage reports of this snapshot, and also when no tile differed.
    if (page->callbacks.painted)
        page->callbacks.painted(page->callbacks.ctx);
}

// Declared ahead because the two functions call each other: a finished snapshot may start the
// next.
void request_snapshot(kivwebkit_page *page);

// data may be read only once the error is known not to be a cancel, since kivwebkit_page_free
// cancels and then deletes the page while this result is still to come.
void on_snapshot(GObject *source, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    cairo_surface_t *shot =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);  // the page went away: `data` is gone too
        if (shot)
            cairo_surface_destroy(shot);
        return;
    }
    kivwebkit_page *page = (kivwebkit_page *)data;
    // Cleared before the next request, which would otherwise take this snapshot for one still
    // running.
    g_clear_object(&page->snapshot);
    if (error)
        g_error_free(error);
    if (shot) {
        // Only an image surface has a size and bytes that take can read.
        if (cairo_surface_get_type(shot) == CAIRO_SURFACE_TYPE_IMAGE)
            take(page, shot);
        cairo_surface_destroy(shot);
    }
    // Also reached after a failed snapshot, so a request made meanwhile is not lost.
    if (page->again) {
        page->again = false;
        request_snapshot(page);
    }
}

// Keeps at most one snapshot running. Three damage events during a running one only set again, and
// lead to a single further snapshot when it ends.
void request_snapshot(kivwebkit_page *page)
{
    if (page->snapshot) {
        page->again = true;
        return;
    }
    page->snapshot = g_cancellable_new();
    webkit_web_view_get_snapshot(page->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, page->snapshot, on_snapshot, page);
}

gboolean on_damage(GtkWidget *, GdkEventExpose *, gpointer data)
{
    request_snapshot((kivwebkit_page *)data);
    // FALSE lets GTK go on handling the event.
    return FALSE;
}

// Each load step asks for new pixels, but only the start and the finish are reported to the host.
void on_load(WebKitWebView *, WebKitLoadEvent event, gpointer data)
{
    kivwebkit_page *page = (kivwebkit_page *)data;
    request_snapshot(page);
    if (event == WEBKIT_LOAD_STARTED && page->callbacks.started)
        page->callbacks.started(page->callbacks.ctx);
    else if (event == WEBKIT_LOAD_FINISHED && page->callbacks.finished)
        page->callbacks.finished(page->callbacks.ctx);
}

gboolean on_failed(WebKitWebView *, WebKitLoadEvent, gchar *, GError *error, gpointer data)
{
    kivwebkit_page *page = (kivwebkit_page *)data;
    // FALSE leaves the failure to the engine's own handling.
    if (!page->callbacks.failed || !error)
        return FALSE;
    // Two engine errors are turned into the module's own codes, so a host can tell a stopped or
    // handed-over load from a real failure. Other errors pass their number without its domain.
    int code = error->code;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        code = KIVWEBKIT_CANCELLED;
    else if (g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        code = KIVWEBKIT_HANDED_OVER;
    page->callbacks.failed(page->callbacks.ctx, code, error->message ? error->message : "");
    // The engine's own error page is never shown: the box reports the error.
    return TRUE;
}

// A resource's end is reported through its page's view: the handlers go
// with the view, and a page already freed is found no more.
void resource_event(WebKitWebView *view, int event)
{
    kivwebkit_page *page = page_of(view);
    if (page && page->callbacks.resource)
        page->callbacks.resource(page->callbacks.ctx, event);
}

// Gets the view, not the page, as its data; resource_event looks the page up and does nothing if
// it has gone.
void on_resource_finished(WebKitWebResource *, gpointer view)
{
    resource_event(WEBKIT_WEB_VIEW(view), 1);
}

void on_resource_failed(WebKitWebResource *, GError *, gpointer view)
{
    resource_event(WEBKIT_WEB_VIEW(view), 2);
}

void on_resource(WebKitWebView *view, WebKitWebResource *resource, WebKitURIRequest *, gpointer)
{
    // Connecting through the view object removes the handler when the view is finalized, even if
    // the resource lives longer.
    g_signal_connect_object(resource, "finished", G_CALLBACK(on_resource_finished), view,
                            (GConnectFlags)0);
    g_signal_connect_object(resource, "failed", G_CALLBACK(on_resource_failed), view,
                            (GConnectFlags)0);
    // The event numbers are 0 for a start, 1 for a finish and 2 for a failure.
    resource_event(view, 0);
}

// Repeats until kivwebkit_page_free removes the timer. On an unchanged page a turn costs a
// snapshot but reports no damage, as no tile differs.
gboolean on_poll(gpointer data)
{
    request_snapshot((kivwebkit_page *)data);
    return G_SOURCE_CONTINUE;
}

// The colon is part of the test, so "kiv:" does not cover "kivmessage:" and both are needed. A
// null address is not custom.
bool is_custom(const char *uri)
{
    return uri && (g_str_has_prefix(uri, "kiv:") || g_str_has_prefix(uri, "kivmessage:"));
}

// A navigation to a custom scheme is a message, never a load: the page
// stays as it is and no history entry is made.
gboolean on_policy(WebKitWebView *, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                   gpointer data)
{
    // Decisions about a response are left to the engine; they carry no navigation action to read.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    const char *uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!is_custom(uri))
        return FALSE;
    kivwebkit_page *page = (kivwebkit_page *)data;
    if (page->callbacks.scheme)
        page->callbacks.scheme(page->callbacks.ctx, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Popups open in the page's own view; no second window.
GtkWidget *on_create(WebKitWebView *view, WebKitNavigationAction *action, gpointer)
{
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    // A custom address is not loaded. The null answer tells the engine that no new view was made.
    if (request && !is_custom(webkit_uri_request_get_uri(request)))
        webkit_web_view_load_request(view, request);
    return nullptr;
}

// Script dialogs (alert, confirm, file choosers) are never shown.
gboolean on_script_dialog(WebKitWebView *, WebKitScriptDialog *, gpointer) { return TRUE; }

gboolean on_file_chooser(WebKitWebView *, WebKitFileChooserRequest *request, gpointer)
{
    // Cancelling answers the request, so the page is not left waiting for a file.
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

// The count is taken after any filtering, and the host hears it even when it is 0 and the menu is
// held back.
gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *menu, GdkEvent *,
                         WebKitHitTestResult *, gpointer data)
{
    kivwebkit_page *page = (kivwebkit_page *)data;
    const int items =
        page->filter_menu ? contextmenu_filter(menu) : (int)webkit_context_menu_get_n_items(menu);
    if (page->callbacks.menu)
        page->callbacks.menu(page->callbacks.ctx, items);
    return items == 0 ? TRUE : FALSE;  // true: no menu
}

}  // namespace

// The first outcome stands: a missing display is not tried again, and after kivwebkit_shutdown the
// answer is -1. Further calls while running answer 0 and change nothing.
extern "C" int kivwebkit_init(void)
{
    if (g_started)
        return g_started > 0 ? 0 : -1;
    // The checking form reports a missing display, where plain gtk_init would end the program.
    if (!gtk_init_check(nullptr, nullptr)) {
        g_started = -1;
        return -1;
    }
    WebKitWebsiteDataManager *data = webkit_website_data_manager_new_ephemeral();
    g_context = webkit_web_context_new_with_website_data_manager(data);
    // The context holds its own reference to the data manager.
    g_object_unref(data);
    webkit_web_context_set_cache_model(g_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The schemes belong to the context, so they are in place before a view is made on it.
    for (const char *scheme : {"kiv", "kivmessage"})
        webkit_web_context_register_uri_scheme(g_context, scheme, on_scheme, nullptr, nullptr);
    g_started = 1;
    return 0;
}

// Only changes the state, after which no page can be made and kivwebkit_pump returns at once.
// Existing pages still have to go through kivwebkit_page_free, which does not look at the state.
extern "C" void kivwebkit_shutdown(void)
{
    if (g_started > 0)
        g_started = -2;
}

extern "C" kivwebkit_page *kivwebkit_page_new(int width, int height, const char *script,
                                              const kivwebkit_callbacks *callbacks)
{
    if (g_started <= 0)
        return nullptr;
    auto *page = new kivwebkit_page;
    // Copied, so the caller's struct may go after this call; what ctx points to must last as long
    // as the page. Without callbacks the members stay null, and each is tested before use.
    if (callbacks)
        page->callbacks = *callbacks;
    page->content = webkit_user_content_manager_new();
    // Runs in the top frame only, at document start and so ahead of the page's own scripts.
    if (script && *script) {
        WebKitUserScript *user =
            webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(page->content, user);
        webkit_user_script_unref(user);
    }
    // Connected before the name is registered, so that no message can arrive unheard.
    g_signal_connect(page->content, "script-message-received::kiv", G_CALLBACK(on_message), page);
    webkit_user_content_manager_register_script_message_handler(page->content, "kiv");
    // Context and content manager can only be given to a view at construction.
    page->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_context,
                                              "user-content-manager", page->content, nullptr));
    // Lets page_of find the page in handlers that are given the view alone.
    g_object_set_data(G_OBJECT(page->view), "kivwebkit-page", page);
    WebKitSettings *settings = webkit_web_view_get_settings(page->view);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(page->view, "notify::uri", G_CALLBACK(on_uri), page);
    g_signal_connect(page->view, "notify::title", G_CALLBACK(on_title), page);
    g_signal_connect(page->view, "create", G_CALLBACK(on_create), page);
    g_signal_connect(page->view, "decide-policy", G_CALLBACK(on_policy), page);
    g_signal_connect(page->view, "script-dialog", G_CALLBACK(on_script_dialog), page);
    g_signal_connect(page->view, "run-file-chooser", G_CALLBACK(on_file_chooser), page);
    g_signal_connect(page->view, "load-changed", G_CALLBACK(on_load), page);
    g_signal_connect(page->view, "load-failed", G_CALLBACK(on_failed), page);
    g_signal_connect(page->view, "context-menu", G_CALLBACK(on_context_menu), page);
    g_signal_connect(page->view, "resource-load-started", G_CALLBACK(on_resource), page);
    page->window = gtk_offscreen_window_new();
    // A width or height of zero or less becomes 360 or 240, each on its own: 0 by 500 gives 360 by
    // 500.
    gtk_window_set_default_size(GTK_WINDOW(page->window), width > 0 ? width : 360,
                                height > 0 ? height : 240);
    // The container takes over the view's floating reference, so the view lives as long as the
    // window.
    gtk_container_add(GTK_CONTAINER(page->window), GTK_WIDGET(page->view));
    g_signal_connect(page->window, "damage-event", G_CALLBACK(on_damage), page);
    gtk_widget_show_all(page->window);
    page->poll = g_timeout_add(500, on_poll, page);
    page->queries = g_cancellable_new();
    return page;
}

// The order matters: handlers go first so that tearing down the window cannot call into the page,
// then the timer, then the running operations, and the page itself last.
extern "C" void kivwebkit_page_free(kivwebkit_page *page)
{
    if (!page)
        return;
    g_signal_handlers_disconnect_by_data(page->content, page);
    g_signal_handlers_disconnect_by_data(page->view, page);
    g_signal_handlers_disconnect_by_data(page->window, page);
    if (page->poll)
        g_source_remove(page->poll);
    // Cancelling does not call on_snapshot off; it still runs later, sees the cancel and returns
    // without touching the page.
    if (page->snapshot) {
        g_cancellable_cancel(page->snapshot);
        g_object_unref(page->snapshot);
    }
    // Does the same for editing queries under way, whose on_can must then not write into the page.
    g_cancellable_cancel(page->queries);
    g_object_unref(page->queries);
    // From here page_of answers null for this view, should something else keep it alive.
    g_object_set_data(G_OBJECT(page->view), "kivwebkit-page", nullptr);
    gtk_widget_destroy(page->window);
    g_object_unref(page->content);
    if (page->pixels)
        cairo_surface_destroy(page->pixels);
    delete page;
}

extern "C" void kivwebkit_page_load(kivwebkit_page *page, const char *address)
{
    if (page && address)
        webkit_web_view_load_uri(page->view, address);
}

// No completion callback is given, so the script's result and its errors are dropped. The length
// -1 means the text ends at its null.
extern "C" void kivwebkit_page_eval(kivwebkit_page *page, const char *script)
{
    if (page && script)
        webkit_web_view_evaluate_javascript(page->view, script, -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
}

extern "C" void kivwebkit_page_back(kivwebkit_page *page)
{
    if (page && webkit_web_view_can_go_back(page->view))
        webkit_web_view_go_back(page->view);
}

extern "C" void kivwebkit_page_forward(kivwebkit_page *page)
{
    if (page && webkit_web_view_can_go_forward(page->view))
        webkit_web_view_go_forward(page->view);
}

extern "C" int kivwebkit_page_can_go(kivwebkit_page *page, int forward)
{
    if (!page)
        return 0;
    return (forward ? webkit_web_view_can_go_forward(page->view)
                    : webkit_web_view_can_go_back(page->view))
               ? 1
               : 0;
}

// Does nothing before the first address or while a load is running.
extern "C" void kivwebkit_page_reload(kivwebkit_page *page)
{
    if (page && webkit_web_view_get_uri(page->view) && !webkit_web_view_is_loading(page->view))
        webkit_web_view_reload(page->view);
}

namespace {

// The position of a command here is its index into the page's can array, so the two must keep the
// same length.
const char *const edit_commands[6] = {
    WEBKIT_EDITING_COMMAND_COPY,       WEBKIT_EDITING_COMMAND_CUT,  WEBKIT_EDITING_COMMAND_PASTE,
    WEBKIT_EDITING_COMMAND_SELECT_ALL, WEBKIT_EDITING_COMMAND_UNDO, WEBKIT_EDITING_COMMAND_REDO};

// Names must match exactly; null or an unknown command gives -1.
int edit_index(const char *command)
{
    for (int i = 0; i < 6; ++i)
        if (command && !strcmp(command, edit_commands[i]))
            return i;
    return -1;
}

// The data of one running query, made in kivwebkit_page_can and deleted by on_can whatever the
// outcome. page may be used only if the query did not fail.
struct CanQuery {
    kivwebkit_page *page;
    int index;
};

void on_can(GObject *source, GAsyncResult *result, gpointer data)
{
    CanQuery *query = (CanQuery *)data;
    GError *error = nullptr;
    // An error leaves the last known answer standing.
    const gboolean can =
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // A page freed meanwhile has cancelled the query: nothing to write to.
    if (!error)
        query->page->can[query->index] = can ? 1 : 0;
    else
        g_error_free(error);
    delete query;
}

}  // namespace

extern "C" void kivwebkit_page_edit(kivwebkit_page *page, const char *command)
{
    if (page && edit_index(command) >= 0)
        webkit_web_view_execute_editing_command(page->view, command);
}

// Answers from memory and starts a new query, so the result lags behind: the first call for a
// command gives 0, and a call after on_can has run gives what the engine said.
extern "C" int kivwebkit_page_can(kivwebkit_page *page, const char *command)
{
    const int index = edit_index(command);
    if (!page || index < 0)
        return 0;
    webkit_web_view_can_execute_editing_command(page->view, command, page->queries, on_can,
                                                new CanQuery{page, index});
    return page->can[index];
}

namespace {

void on_printed(WebKitPrintOperation *print, gpointer) { g_object_unref(print); }

}  // namespace

extern "C" void kivwebkit_page_filter_menu(kivwebkit_page *page, int on)
{
    if (page)
        page->filter_menu = on != 0;
}

extern "C" void kivwebkit_page_print(kivwebkit_page *page, const char *pdf_file)
{
    if (!page)
        return;
    // Changes the view's settings, so it stays on after this job.
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(page->view), TRUE);
    WebKitPrintOperation *print = webkit_print_operation_new(page->view);
    if (pdf_file && *pdf_file) {
        GtkPrintSettings *settings = gtk_print_settings_new();
        // The name of GTK's own file printer, which takes format and target from the settings
        // below.
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        // Null when the path is not absolute; the target setting is then left out.
        char *uri = g_filename_to_uri(pdf_file, nullptr, nullptr);
        if (uri)
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        webkit_print_operation_set_print_settings(print, settings);
        g_object_unref(settings);
    }
    // The operation lives until its job is done (after a failure too).
    g_signal_connect(print, "finished", G_CALLBACK(on_printed), nullptr);
    // With a file the job starts without a dialog. A cancelled dialog starts no job and so no
    // finished signal, which is why the reference is dropped here.
    if (pdf_file && *pdf_file)
        webkit_print_operation_print(print);
    else if (webkit_print_operation_run_dialog(print, nullptr) ==
             WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
        g_object_unref(print);
}

extern "C" void kivwebkit_page_find(kivwebkit_page *page, const char *text, int is_new,
                                    int backwards)
{
    if (!page || !text || !*text)
        return;
    WebKitFindController *find = webkit_web_view_get_find_controller(page->view);
    // A new search sets the text and options; the later steps reuse them, so text then only has to
    // be non-empty.
    if (is_new) {
        guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
        if (backwards)
            options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
        webkit_find_controller_search(find, text, options, G_MAXUINT);
    } else if (backwards) {
        webkit_find_controller_search_previous(find);
    } else {
        webkit_find_controller_search_next(find);
    }
}

// The bytes belong to the page and change with later snapshots; a snapshot of another size or
// freeing the page makes the pointer invalid. When null is returned, the three sizes are not
// written.
extern "C" const unsigned char *kivwebkit_page_pixels(kivwebkit_page *page, int *width, int *height,
                                                      int *stride)
{
    if (!page || !page->pixels)
        return nullptr;
    *width = cairo_image_surface_get_width(page->pixels);
    *height = cairo_image_surface_get_height(page->pixels);
    *stride = cairo_image_surface_get_stride(page->pixels);
    return cairo_image_surface_get_data(page->pixels);
}

extern "C" void kivwebkit_page_resize(kivwebkit_page *page, int width, int height)
{
    if (!page || width <= 0 || height <= 0)
        return;
    // An off-screen window is as large as its default size.
    gtk_window_set_default_size(GTK_WINDOW(page->window), width, height);
    gtk_widget_queue_resize(page->window);
    // The old pixels stay until a snapshot of the new size arrives; take then replaces them and
    // reports the whole frame.
    request_snapshot(page);
}

namespace {

// Translates the host's flag bits: 18 is 2 + 16 and gives shift with the first button held. Both 4
// and 128 become control; bits not in the table are ignored.
GdkModifierType state_of(unsigned flags)
{
    const struct {
        unsigned flag;
        unsigned mask;
    } table[] = {
        {1, GDK_LOCK_MASK},     {2, GDK_SHIFT_MASK},     {4, GDK_CONTROL_MASK},
        {8, GDK_MOD1_MASK},     {16, GDK_BUTTON1_MASK},  {32, GDK_BUTTON2_MASK},
        {64, GDK_BUTTON3_MASK}, {128, GDK_CONTROL_MASK},
    };
    unsigned state = 0;
    for (const auto &row : table)
        if (flags & row.flag)
            state |= row.mask;
    return (GdkModifierType)state;
}

// Null when the display has no seat.
GdkDevice *device(bool keyboard)
{
    GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
    return seat ? (keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat)) : nullptr;
}

// Hands a made event to GTK as if it came from the display, then asks for
// new pixels, since input usually changes the page.
void deliver(kivwebkit_page *page, GdkEvent *event, bool keyboard)
{
    gdk_event_set_device(event, device(keyboard));
    // The engine asks the display about the real devices on an off-screen
    // window that the display has never seen (a pointer query, say), which
    // the display answers with BadWindow; GTK would end the program for
    // that, so such errors are taken and dropped here.
    GdkDisplay *display = gdk_display_get_default();
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11)
        gdk_x11_display_error_trap_push(display);
    gtk_main_do_event(event);
    if (x11)
        gdk_x11_display_error_trap_pop_ignored(display);
    gdk_event_free(event);
    request_snapshot(page);
}

// The event owns its window, and gdk_event_free in deliver drops this reference; without the extra
// one the view's window would lose a reference with each event.
GdkWindow *view_window(kivwebkit_page *page)
{
    return GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(page->view))));
}

// The system's key codes of keys without a character.
const struct {
    long code;
    guint keyval;
} special_keys[] = {
    {13, GDK_KEY_Return},    {9, GDK_KEY_Tab},   {27, GDK_KEY_Escape}, {8, GDK_KEY_BackSpace},
    {127, GDK_KEY_Delete},   {28, GDK_KEY_Left}, {29, GDK_KEY_Right},  {30, GDK_KEY_Up},
    {31, GDK_KEY_Down},      {1, GDK_KEY_Home},  {4, GDK_KEY_End},     {11, GDK_KEY_Page_Up},
    {12, GDK_KEY_Page_Down},
};

// The table comes first, since codes such as 28 would otherwise turn into control characters. Then
// the character counts, then the key code read as a character: 97 with no character gives the key
// a. If neither is above zero the result is GDK_KEY_VoidSymbol.
guint keyval_of(long keycode, long character)
{
    for (const auto &row : special_keys)
        if (row.code == keycode)
            return row.keyval;
    const long c = character > 0 ? character : keycode;
    return c > 0 ? gdk_unicode_to_keyval((guint32)c) : GDK_KEY_VoidSymbol;
}

}  // namespace

namespace {

// The fields every pointer event has, at a point of the page's view.
template <typename Event> void place(Event &e, kivwebkit_page *page, int x, int y, unsigned flags)
{
    e.window = view_window(page);
    e.send_event = TRUE;
    e.time = GDK_CURRENT_TIME;
    // View and root coordinates are set alike, as the host gives only a point within the view.
    e.x = e.x_root = x;
    e.y = e.y_root = y;
    e.state = state_of(flags);
}

}  // namespace

extern "C" void kivwebkit_page_mouse(kivwebkit_page *page, int kind, int x, int y, int button,
                                     int clicks, unsigned flags)
{
    if (!page)
        return;
    GdkEvent *event;
    if (kind == KIVWEBKIT_DOWN || kind == KIVWEBKIT_UP) {
        // Checked before an event is made, so an unknown button leaves nothing to free.
        if (button < 1 || button > 3)
            return;
        // Only a count of exactly 2 makes a double press; a third click is a plain press again.
        event = gdk_event_new(kind == KIVWEBKIT_UP ? GDK_BUTTON_RELEASE
                              : clicks == 2        ? GDK_2BUTTON_PRESS
                                                   : GDK_BUTTON_PRESS);
        place(event->button, page, x, y, flags);
        event->button.button = (guint)button;
        if (kind == KIVWEBKIT_DOWN)
            gtk_widget_grab_focus(GTK_WIDGET(page->view));
    } else if (kind == KIVWEBKIT_LEAVE) {
        event = gdk_event_new(GDK_LEAVE_NOTIFY);
        place(event->crossing, page, x, y, flags);
        event->crossing.mode = GDK_CROSSING_NORMAL;
        event->crossing.detail = GDK_NOTIFY_ANCESTOR;
    } else {
        // Any other kind counts as a move.
        event = gdk_event_new(GDK_MOTION_NOTIFY);
        place(event->motion, page, x, y, flags);
    }
    deliver(page, event, false);
}

extern "C" void kivwebkit_page_wheel(kivwebkit_page *page, int x, int y, int dx, int dy,
                                     unsigned flags)
{
    if (!page || (dx == 0 && dy == 0))
        return;
    GdkEvent *event = gdk_event_new(GDK_SCROLL);
    place(event->scroll, page, x, y, flags);
    // The smooth direction makes the receiver read the deltas set below: dy of -20 gives a delta_y
    // of 2, two steps toward the end, and dy of 10 gives -1.
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    // A wheel step (ten) scrolls one of GTK's steps; GTK's deltas grow
    // toward the end of the page.
    event->scroll.delta_x = -dx / 10.0;
    event->scroll.delta_y = -dy / 10.0;
    deliver(page, event, false);
}

extern "C" void kivwebkit_page_key(kivwebkit_page *page, int press, long keycode, long character,
                                   unsigned flags)
{
    if (!page)
        return;
    GdkEvent *event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    // Key events go to the top-level window, and GTK passes them to the widget with the focus.
    // That is why the view has to hold the focus before deliver runs.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(page->window)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state_of(flags);
    event->key.keyval = keyval_of(keycode, character);
    GdkKeymapKey *keys = nullptr;
    gint count = 0;
    // Takes the first physical key that can produce the value; if the keymap has none, the
    // hardware code is left unset.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          event->key.keyval, &keys, &count) &&
        count > 0)
        event->key.hardware_keycode = (guint16)keys[0].keycode;
    g_free(keys);
    // Zeroed, so the bytes written always end in a null. Control characters and delete leave the
    // text empty, and the key is then known by its keyval only.
    char text[8] = {0};
    const gunichar c = gdk_keyval_to_unicode(event->key.keyval);
    if (c >= 0x20 && c != 0x7f)
        g_unichar_to_utf8(c, text);
    // A copy on the heap, because gdk_event_free releases it with the event.
    event->key.string = g_strdup(text);
    event->key.length = (gint)std::strlen(text);
    if (!gtk_widget_has_focus(GTK_WIDGET(page->view)))
        gtk_widget_grab_focus(GTK_WIDGET(page->view));
    deliver(page, event, true);
}

extern "C" void kivwebkit_page_focus(kivwebkit_page *page, int on)
{
    if (!page)
        return;
    GdkEvent *event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(page->window)));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = on ? TRUE : FALSE;
    // The view becomes the focus widget first, so that the window's focus-in reaches it.
    if (on)
        gtk_widget_grab_focus(GTK_WIDGET(page->view));
    deliver(page, event, true);
}

// Turns the default main loop for about ms milliseconds, for a caller that does not run it
// otherwise. The work is done at least once, so 0 handles what is waiting and returns.
extern "C" void kivwebkit_pump(int ms)
{
    if (g_started <= 0)
        return;
    const gint64 until = g_get_monotonic_time() + (gint64)ms * 1000;
    do {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // Sleeps a millisecond between rounds, so that waiting does not keep a processor busy.
        if (g_get_monotonic_time() < until)
            g_usleep(1000);
    } while (g_get_monotonic_time() < until);
}
