// tessivar_about: the HTML view of the editor's about window, a process of its own so
// that no web engine enters the host's process.
//
//   tessivar_about PAGE.html [LINK_LAUNCHER]
//
// Shows the page; every link it follows is handed to the launcher (xdg-open) when it
// is a web or mail link, and never loaded in the window. Exits 0 when the window is
// closed, 1 when the page cannot be shown.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "editor/AboutNavigationPolicy.h"
#include "platform/ui/Workspace.h"

namespace {

struct Page {
    std::string path;       // the page file, resolved
    std::string launcher;
};

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// True for the page itself (also with a fragment).
bool isThePage(const Page& page, const char* uri) {
    if (uri == nullptr) return false;
    std::string u = uri;
    const auto hash = u.find('#');
    if (hash != std::string::npos) u.erase(hash);
    gchar* file = g_filename_from_uri(u.c_str(), nullptr, nullptr);
    if (file == nullptr) return false;
    const bool same = resolved(file) == page.path;
    g_free(file);
    return same;
}

void handOff(const Page& page, const std::string& url) {
    const std::string link = tsv::ui::Workspace::openableUrl(url);
    if (link.empty()) return;
    // No shell: the link is the launcher's one argument. GLib collects the child.
    gchar* argv[] = {const_cast<gchar*>(page.launcher.c_str()), const_cast<gchar*>(link.c_str()), nullptr};
    g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    const Page& page = *static_cast<const Page*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* uri = webkit_uri_request_get_uri(request);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isThePage(page, uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (uri != nullptr) handOff(page, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        g_printerr("usage: tessivar_about PAGE.html [LINK_LAUNCHER]\n");
        return 1;
    }
    if (!gtk_init_check(&argc, &argv)) return 1;
    Page page{resolved(argv[1]), argc == 3 ? argv[2] : "xdg-open"};
    if (!g_file_test(page.path.c_str(), G_FILE_TEST_IS_REGULAR)) return 1;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "About Tessivar");
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 460);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* view = webkit_web_view_new();
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_enable_javascript(settings, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), &page);
    gtk_container_add(GTK_CONTAINER(window), view);

    const std::string uri = tsv::editor::AboutNavigationPolicy::fileUrlForPath(page.path);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
