// GTK 3 backend of the open-file dialog. The toolkit is loaded (dlopen) and initialised the first
// time a dialog opens, so a program that never asks for a file neither links nor loads it, and
// starts without the toolkit's libraries. GTK keeps its own display connection.
#include "vireo/platform/platform.h"
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/log.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace plat {

namespace {

// The toolkit's types, seen only through pointers, and the constants of its stable interface.
struct GtkWidget;
struct GdkWindow;
struct GdkDisplay;
struct GtkFileFilter;
typedef int gboolean;
typedef unsigned long GType;
const int kActionOpen = 0;       // GTK_FILE_CHOOSER_ACTION_OPEN
const int kActionSave = 1;       // GTK_FILE_CHOOSER_ACTION_SAVE
const int kResponseAccept = -3;  // GTK_RESPONSE_ACCEPT
const int kResponseCancel = -6;  // GTK_RESPONSE_CANCEL
const int kFileTestIsRegular = 1; // G_FILE_TEST_IS_REGULAR

// The toolkit's entry points the dialog calls. A GtkFileChooser, GtkDialog or GtkWindow is the
// dialog's own instance pointer, so the widget is passed for each of them.
struct Toolkit
{
    gboolean (*init_check)(int *, char ***);
    gboolean (*events_pending)();
    gboolean (*main_iteration_do)(gboolean);
    void (*widget_realize)(GtkWidget *);
    GdkDisplay *(*widget_get_display)(GtkWidget *);
    GdkWindow *(*widget_get_window)(GtkWidget *);
    void (*widget_destroy)(GtkWidget *);
    GType (*x11_display_get_type)();
    gboolean (*type_check_instance_is_a)(void *, GType);
    GdkWindow *(*x11_window_foreign_new_for_display)(GdkDisplay *, unsigned long);
    void (*window_set_transient_for)(GdkWindow *, GdkWindow *);
    void (*object_unref)(void *);
    GtkWidget *(*file_chooser_dialog_new)(const char *, GtkWidget *, int, const char *, ...);
    void (*dialog_set_default_response)(GtkWidget *, int);
    void (*window_set_modal)(GtkWidget *, gboolean);
    GtkFileFilter *(*file_filter_new)();
    void (*file_filter_set_name)(GtkFileFilter *, const char *);
    void (*file_filter_add_pattern)(GtkFileFilter *, const char *);
    void (*file_chooser_add_filter)(GtkWidget *, GtkFileFilter *);
    gboolean (*file_chooser_set_current_folder)(GtkWidget *, const char *);
    gboolean (*file_chooser_set_filename)(GtkWidget *, const char *);
    void (*file_chooser_set_current_name)(GtkWidget *, const char *);
    void (*file_chooser_set_do_overwrite_confirmation)(GtkWidget *, gboolean);
    gboolean (*file_test)(const char *, int);
    int (*dialog_run)(GtkWidget *);
    char *(*file_chooser_get_filename)(GtkWidget *);
    void (*free)(void *);
};

const char *g_library = "libgtk-3.so.0";
Toolkit gtk;
bool g_gtkTried = false;
bool g_gtkReady = false;
XErrorHandler g_ourHandler = nullptr;
XErrorHandler g_gtkHandler = nullptr;

// Opens the toolkit's library and looks up every entry point; false with the reason in err when
// the library or one of them is missing. The symbols of the libraries it depends on (GDK,
// GObject, GLib) are found through its handle.
bool LoadToolkit(std::string &err)
{
    void *lib = dlopen(g_library, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char *why = dlerror();
        err = std::string("can't load ") + g_library + (why ? std::string(": ") + why : std::string());
        return false;
    }
    struct Entry
    {
        void *slot;
        const char *name;
    };
    const Entry entries[] = {
        {&gtk.init_check, "gtk_init_check"},
        {&gtk.events_pending, "gtk_events_pending"},
        {&gtk.main_iteration_do, "gtk_main_iteration_do"},
        {&gtk.widget_realize, "gtk_widget_realize"},
        {&gtk.widget_get_display, "gtk_widget_get_display"},
        {&gtk.widget_get_window, "gtk_widget_get_window"},
        {&gtk.widget_destroy, "gtk_widget_destroy"},
        {&gtk.x11_display_get_type, "gdk_x11_display_get_type"},
        {&gtk.type_check_instance_is_a, "g_type_check_instance_is_a"},
        {&gtk.x11_window_foreign_new_for_display, "gdk_x11_window_foreign_new_for_display"},
        {&gtk.window_set_transient_for, "gdk_window_set_transient_for"},
        {&gtk.object_unref, "g_object_unref"},
        {&gtk.file_chooser_dialog_new, "gtk_file_chooser_dialog_new"},
        {&gtk.dialog_set_default_response, "gtk_dialog_set_default_response"},
        {&gtk.window_set_modal, "gtk_window_set_modal"},
        {&gtk.file_filter_new, "gtk_file_filter_new"},
        {&gtk.file_filter_set_name, "gtk_file_filter_set_name"},
        {&gtk.file_filter_add_pattern, "gtk_file_filter_add_pattern"},
        {&gtk.file_chooser_add_filter, "gtk_file_chooser_add_filter"},
        {&gtk.file_chooser_set_current_folder, "gtk_file_chooser_set_current_folder"},
        {&gtk.file_chooser_set_filename, "gtk_file_chooser_set_filename"},
        {&gtk.file_chooser_set_current_name, "gtk_file_chooser_set_current_name"},
        {&gtk.file_chooser_set_do_overwrite_confirmation, "gtk_file_chooser_set_do_overwrite_confirmation"},
        {&gtk.file_test, "g_file_test"},
        {&gtk.dialog_run, "gtk_dialog_run"},
        {&gtk.file_chooser_get_filename, "gtk_file_chooser_get_filename"},
        {&gtk.free, "g_free"},
    };
    for (const Entry &e : entries) {
        void *fn = dlsym(lib, e.name);
        if (!fn) {
            err = std::string(g_library) + " has no " + e.name;
            // The library stays loaded: GLib's types cannot be unloaded safely.
            return false;
        }
        memcpy(e.slot, &fn, sizeof fn);
    }
    return true;
}

// GTK installs its own process-wide X error handler. Errors on our connection still go to our
// handler (reported, the program goes on); errors on GTK's connection go to GTK's.
int ChainErrorHandler(Display *dpy, XErrorEvent *ev)
{
    if (dpy != x11::g.dpy && g_gtkHandler)
        return g_gtkHandler(dpy, ev);
    return g_ourHandler ? g_ourHandler(dpy, ev) : 0;
}

// Loads and initialises the toolkit at the first call. While it is not usable every call reports
// why, so each attempt to open a dialog says why none opens.
bool EnsureGtk()
{
    static std::string failure;
    if (!g_gtkTried) {
        g_gtkTried = true;
        std::string err;
        if (!LoadToolkit(err)) {
            failure = "the file dialog is not available (" + err + ")";
        } else {
            g_ourHandler = XSetErrorHandler(nullptr);
            XSetErrorHandler(g_ourHandler);
            g_gtkReady = gtk.init_check(nullptr, nullptr);
            XErrorHandler current = XSetErrorHandler(ChainErrorHandler);
            if (current != g_ourHandler && current != ChainErrorHandler)
                g_gtkHandler = current;
            if (!g_gtkReady)
                failure = "can't initialise the file dialog toolkit";
        }
    }
    if (!g_gtkReady)
        QError("QFileDlg: %s", failure.c_str());
    return g_gtkReady;
}

// Lets GTK finish unmapping and destroying windows before control returns to our loop.
void DrainGtk()
{
    while (gtk.events_pending())
        gtk.main_iteration_do(0);
}

// Marks the dialog as transient for the owner window (on the toolkit's connection), so that a
// window manager keeps it in front of the owner and gives the owner the focus back.
void MakeTransient(GtkWidget *dlg, uintptr_t owner)
{
    if (!owner)
        return;
    gtk.widget_realize(dlg);
    GdkDisplay *display = gtk.widget_get_display(dlg);
    GdkWindow *own = gtk.widget_get_window(dlg);
    if (!display || !own || !gtk.type_check_instance_is_a(display, gtk.x11_display_get_type()))
        return;
    GdkWindow *foreign = gtk.x11_window_foreign_new_for_display(display, (unsigned long)owner);
    if (!foreign)
        return;
    gtk.window_set_transient_for(own, foreign);
    gtk.object_unref(foreign);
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

void x11::SetFileDialogToolkit(const char *library)
{
    if (!g_gtkTried && library)
        g_library = library;
}

bool x11::RunOpenFileDialog(const FileDialogDesc &desc, char *path, size_t size)
{
    if (!path || size == 0)
        return false;
    path[0] = 0;
    if (!EnsureGtk())
        return false;

    // The toolkit's own dialog window (not a portal), so that it can be made transient for the
    // program's window.
    GtkWidget *dlg = gtk.file_chooser_dialog_new(desc.title ? desc.title : "", nullptr,
                                                 desc.save ? kActionSave : kActionOpen, "_Cancel", kResponseCancel,
                                                 desc.save ? "_Save" : "_Open", kResponseAccept, nullptr);
    if (!dlg) {
        QError("QFileDlg: can't create the file dialog");
        return false;
    }
    gtk.dialog_set_default_response(dlg, kResponseAccept);
    gtk.window_set_modal(dlg, 1);
    MakeTransient(dlg, desc.owner);
    ::Window previousFocus = FocusedWindow();

    for (int i = 0; i < desc.filterCount && desc.filters; i++) {
        const FileFilter &f = desc.filters[i];
        GtkFileFilter *filter = gtk.file_filter_new();
        gtk.file_filter_set_name(filter, f.description ? f.description : "");
        // The toolkit takes one pattern at a time: "*.kmf;*.obj" is two.
        std::string patterns = f.pattern && *f.pattern ? f.pattern : "*";
        for (size_t start = 0; start <= patterns.size();) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            std::string one = patterns.substr(start, end - start);
            if (!one.empty())
                gtk.file_filter_add_pattern(filter, one == "*.*" ? "*" : one.c_str());
            start = end + 1;
        }
        gtk.file_chooser_add_filter(dlg, filter); // the chooser takes the reference
    }

    bool haveDir = desc.initialDir && desc.initialDir[0];
    bool haveFile = desc.initialFile && desc.initialFile[0];
    if (haveDir)
        gtk.file_chooser_set_current_folder(dlg, desc.initialDir);
    if (desc.save) {
        gtk.file_chooser_set_do_overwrite_confirmation(dlg, 1);
        if (haveFile)
            gtk.file_chooser_set_current_name(dlg, desc.initialFile);
    } else if (haveDir && haveFile) {
        std::string full = std::string(desc.initialDir) + "/" + desc.initialFile;
        if (gtk.file_test(full.c_str(), kFileTestIsRegular))
            gtk.file_chooser_set_filename(dlg, full.c_str());
    }

    bool chosen = false;
    int response = gtk.dialog_run(dlg);
    if (response == kResponseAccept) {
        char *name = gtk.file_chooser_get_filename(dlg);
        if (name) {
            size_t len = strlen(name);
            if (len < size) {
                memcpy(path, name, len + 1);
                chosen = true;
            } else {
                QWarn("QFileDlg: the chosen path is longer than %zu characters", size - 1);
            }
            gtk.free(name);
        }
    }
    gtk.widget_destroy(dlg);
    DrainGtk();
    GiveFocusBack(previousFocus, desc.owner);
    return chosen;
}

} // namespace plat
