// GTK 3 backend of the open-file dialog. GTK is initialised the first time a dialog opens, so a
// program that never asks for a file never touches it. GTK keeps its own display connection.
#include "vireo/platform/platform.h"
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/log.h"

#include <cstring>
#include <string>

#include <gtk/gtk.h>

namespace plat {

namespace {

bool g_gtkTried = false;
bool g_gtkReady = false;
XErrorHandler g_ourHandler = nullptr;
XErrorHandler g_gtkHandler = nullptr;

// GTK installs its own process-wide X error handler. Errors on our connection still go to our
// handler (reported, the program goes on); errors on GTK's connection go to GTK's.
int ChainErrorHandler(Display *dpy, XErrorEvent *ev)
{
    if (dpy != x11::g.dpy && g_gtkHandler)
        return g_gtkHandler(dpy, ev);
    return g_ourHandler ? g_ourHandler(dpy, ev) : 0;
}

bool EnsureGtk()
{
    if (!g_gtkTried) {
        g_gtkTried = true;
        g_ourHandler = XSetErrorHandler(nullptr);
        XSetErrorHandler(g_ourHandler);
        g_gtkReady = gtk_init_check(nullptr, nullptr);
        XErrorHandler current = XSetErrorHandler(ChainErrorHandler);
        if (current != g_ourHandler && current != ChainErrorHandler)
            g_gtkHandler = current;
        if (!g_gtkReady)
            QError("QFileDlg: can't initialise the file dialog toolkit");
    }
    return g_gtkReady;
}

// Lets GTK finish unmapping and destroying windows before control returns to our loop.
void DrainGtk()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace

bool RunOpenFileDialog(const FileDialogDesc &desc, char *path, size_t size)
{
    if (!path || size == 0)
        return false;
    path[0] = 0;
    if (!EnsureGtk())
        return false;

    GtkFileChooserNative *dlg = gtk_file_chooser_native_new(
        desc.title ? desc.title : "", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dlg);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dlg), TRUE);

    for (int i = 0; i < desc.filterCount && desc.filters; i++) {
        const FileFilter &f = desc.filters[i];
        GtkFileFilter *filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.description ? f.description : "");
        const char *pattern = f.pattern ? f.pattern : "*";
        gtk_file_filter_add_pattern(filter, strcmp(pattern, "*.*") == 0 ? "*" : pattern);
        gtk_file_chooser_add_filter(chooser, filter); // the chooser takes the reference
    }

    bool haveDir = desc.initialDir && desc.initialDir[0];
    bool haveFile = desc.initialFile && desc.initialFile[0];
    if (haveDir)
        gtk_file_chooser_set_current_folder(chooser, desc.initialDir);
    if (haveDir && haveFile) {
        std::string full = std::string(desc.initialDir) + "/" + desc.initialFile;
        if (g_file_test(full.c_str(), G_FILE_TEST_IS_REGULAR))
            gtk_file_chooser_set_filename(chooser, full.c_str());
    }

    bool chosen = false;
    gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dlg));
    if (response == GTK_RESPONSE_ACCEPT) {
        char *name = gtk_file_chooser_get_filename(chooser);
        if (name) {
            size_t len = strlen(name);
            if (len < size) {
                memcpy(path, name, len + 1);
                chosen = true;
            } else {
                QWarn("QFileDlg: the chosen path is longer than %zu characters", size - 1);
            }
            g_free(name);
        }
    }
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dlg));
    g_object_unref(dlg);
    DrainGtk();
    return chosen;
}

} // namespace plat
