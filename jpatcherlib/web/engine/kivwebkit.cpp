// The web engine module: see kivwebkit.h. One engine context for the
// process, with ephemeral website data (nothing a page stores outlives the
// process; the engine's own caches follow XDG_CACHE_HOME); the two custom
// schemes are registered on it and answer every load with an error, so a
// request never becomes a page. File pages may not read other files.

#include "kivwebkit.h"

#include <webkit2/webkit2.h>

#include <initializer_list>

struct kivwebkit_page {
    GtkWidget *window = nullptr;
    WebKitWebView *view = nullptr;
    WebKitUserContentManager *content = nullptr;
    kivwebkit_callbacks callbacks{};
    cairo_surface_t *pixels = nullptr;  // the last copy handed out
};

namespace {

WebKitWebContext *g_context = nullptr;
int g_started = 0;  // 1 running, -1 no display

// The page a scheme request comes from, found by its view.
kivwebkit_page *page_of(WebKitWebView *view)
{
    return view ? (kivwebkit_page *)g_object_get_data(G_OBJECT(view), "kivwebkit-page") : nullptr;
}

void on_scheme(WebKitURISchemeRequest *request, gpointer)
{
    kivwebkit_page *page = page_of(webkit_uri_scheme_request_get_web_view(request));
    if (page && page->callbacks.scheme)
        page->callbacks.scheme(page->callbacks.ctx, webkit_uri_scheme_request_get_uri(request));
    GError *error = g_error_new_literal(g_quark_from_static_string("kiv"), 1, "not a page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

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

gboolean on_damage(GtkWidget *, GdkEventExpose *event, gpointer data)
{
    kivwebkit_page *page = (kivwebkit_page *)data;
    if (page->callbacks.damage)
        page->callbacks.damage(page->callbacks.ctx, event->area.x, event->area.y, event->area.width,
                               event->area.height);
    return FALSE;
}

bool is_custom(const char *uri)
{
    return uri && (g_str_has_prefix(uri, "kiv:") || g_str_has_prefix(uri, "kivmessage:"));
}

// A navigation to a custom scheme is a message, never a load: the page
// stays as it is and no history entry is made.
gboolean on_policy(WebKitWebView *, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                   gpointer data)
{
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
    if (request && !is_custom(webkit_uri_request_get_uri(request)))
        webkit_web_view_load_request(view, request);
    return nullptr;
}

// Script dialogs (alert, confirm, file choosers) are never shown.
gboolean on_script_dialog(WebKitWebView *, WebKitScriptDialog *, gpointer) { return TRUE; }

gboolean on_file_chooser(WebKitWebView *, WebKitFileChooserRequest *request, gpointer)
{
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

}  // namespace

extern "C" int kivwebkit_init(void)
{
    if (g_started)
        return g_started > 0 ? 0 : -1;
    if (!gtk_init_check(nullptr, nullptr)) {
        g_started = -1;
        return -1;
    }
    WebKitWebsiteDataManager *data = webkit_website_data_manager_new_ephemeral();
    g_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(g_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    for (const char *scheme : {"kiv", "kivmessage"})
        webkit_web_context_register_uri_scheme(g_context, scheme, on_scheme, nullptr, nullptr);
    g_started = 1;
    return 0;
}

extern "C" kivwebkit_page *kivwebkit_page_new(int width, int height, const char *script,
                                              const kivwebkit_callbacks *callbacks)
{
    if (g_started <= 0)
        return nullptr;
    auto *page = new kivwebkit_page;
    if (callbacks)
        page->callbacks = *callbacks;
    page->content = webkit_user_content_manager_new();
    if (script && *script) {
        WebKitUserScript *user =
            webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(page->content, user);
        webkit_user_script_unref(user);
    }
    g_signal_connect(page->content, "script-message-received::kiv", G_CALLBACK(on_message), page);
    webkit_user_content_manager_register_script_message_handler(page->content, "kiv");
    page->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_context,
                                              "user-content-manager", page->content, nullptr));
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
    page->window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(page->window), width > 0 ? width : 360,
                                height > 0 ? height : 240);
    gtk_container_add(GTK_CONTAINER(page->window), GTK_WIDGET(page->view));
    g_signal_connect(page->window, "damage-event", G_CALLBACK(on_damage), page);
    gtk_widget_show_all(page->window);
    return page;
}

extern "C" void kivwebkit_page_free(kivwebkit_page *page)
{
    if (!page)
        return;
    g_signal_handlers_disconnect_by_data(page->content, page);
    g_signal_handlers_disconnect_by_data(page->view, page);
    g_signal_handlers_disconnect_by_data(page->window, page);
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

extern "C" const unsigned char *kivwebkit_page_pixels(kivwebkit_page *page, int *width, int *height,
                                                      int *stride)
{
    cairo_surface_t *s =
        page ? gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(page->window)) : nullptr;
    if (!s)
        return nullptr;
    // The off-screen window draws into a surface of the display's kind; the
    // page's copy in memory is what callers read.
    const int w = gtk_widget_get_allocated_width(page->window);
    const int h = gtk_widget_get_allocated_height(page->window);
    if (!page->pixels || cairo_image_surface_get_width(page->pixels) != w ||
        cairo_image_surface_get_height(page->pixels) != h) {
        if (page->pixels)
            cairo_surface_destroy(page->pixels);
        page->pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    cairo_t *cr = cairo_create(page->pixels);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(page->pixels);
    *width = w;
    *height = h;
    *stride = cairo_image_surface_get_stride(page->pixels);
    return cairo_image_surface_get_data(page->pixels);
}

extern "C" void kivwebkit_pump(int ms)
{
    if (g_started <= 0)
        return;
    const gint64 until = g_get_monotonic_time() + (gint64)ms * 1000;
    do {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (g_get_monotonic_time() < until)
            g_usleep(1000);
    } while (g_get_monotonic_time() < until);
}
