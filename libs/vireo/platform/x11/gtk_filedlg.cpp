// GTK 3 backend of the open-file dialog. GTK is initialised the first time a dialog opens, so a
// program that never asks for a file never touches it. GTK keeps its own display connection.
#include "vireo/platform/platform.h"
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/log.h"

#include <cstring>
#include <string>

#include <gtk/gtk.h>
#include <gdk/gdkx.h>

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

// Marks the dialog as transient for the owner window (on the toolkit's connection), so that a
// window manager keeps it in front of the owner and gives the owner the focus back.
void MakeTransient(GtkWidget *dlg, uintptr_t owner)
{
    if (!owner)
        return;
    gtk_widget_realize(dlg);
    GdkDisplay *display = gtk_widget_get_display(dlg);
    GdkWindow *own = gtk_widget_get_window(dlg);
    if (!GDK_IS_X11_DISPLAY(display) || !own)
        return;
    GdkWindow *foreign = gdk_x11_window_foreign_new_for_display(display, (::Window)owner);
    if (!foreign)
        return;
    gdk_window_set_transient_for(own, foreign);
    g_object_unref(foreign);
}

// The window with the keyboard focus on our connection, or 0 when none of ours has it.
::Window FocusedWindow()
{
    if (!x11::g.dpy)
        return 0;
    ::Window w = 0;
    int revert = 0;
    XGetInputFocus(x11::g.dpy, &w, &revert);
    return w == None || w == PointerRoot || w == x11::g.root ? 0 : w;
}

bool Viewable(::Window w)
{
    XWindowAttributes wa;
    x11::BeginTrap();
    bool ok = XGetWindowAttributes(x11::g.dpy, w, &wa) && wa.map_state == IsViewable;
    return x11::EndTrap() == 0 && ok;
}

// Without a window manager the focus falls to the screen's root when the dialog goes: hand it
// back to the window that had it, else to the owner.
void GiveFocusBack(::Window previous, uintptr_t owner)
{
    if (!x11::g.dpy)
        return;
    ::Window target = previous && Viewable(previous) ? previous
                      : owner && Viewable((::Window)owner) ? (::Window)owner : 0;
    if (!target)
        return;
    x11::BeginTrap();
    XSetInputFocus(x11::g.dpy, target, RevertToParent, CurrentTime);
    x11::EndTrap();
}

} // namespace

bool RunOpenFileDialog(const FileDialogDesc &desc, char *path, size_t size)
{
    if (!path || size == 0)
        return false;
    path[0] = 0;
    if (!EnsureGtk())
        return false;

    // The toolkit's own dialog window (not a portal), so that it can be made transient for the
    // program's window.
    GtkWidget *dlg = gtk_file_chooser_dialog_new(desc.title ? desc.title : "", nullptr,
                                                 GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                                 "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dlg);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
    MakeTransient(dlg, desc.owner);
    ::Window previousFocus = FocusedWindow();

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
    gint response = gtk_dialog_run(GTK_DIALOG(dlg));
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
    gtk_widget_destroy(dlg);
    DrainGtk();
    GiveFocusBack(previousFocus, desc.owner);
    return chosen;
}

} // namespace plat
