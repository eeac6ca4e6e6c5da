// A small tour of the widget library: a root window with a title bar, a 3D view turned by the
// trackball, push buttons, a radio group, a list box and a horizontal prop. The close box of the
// title bar ends the program. "--close-after N" clicks the close box itself after N frames.
#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/trackball.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

QRect shellRect(0, 0, 900, 640);
QRect viewRect(20, 40, 480, 360);

QTitleBar *titleBar;
QButton *spinButton, *resetButton, *quitButton;
QRadio *colourRadio[3];
QListBox *shapes;
QProp *speed;
QLabel *status;
QTrackball *trackball;

// Its address goes to all three radios; the drawing uses colour, which Event sets.
int colourGroup;
int frames;
int closeAfter = -1;
bool spinning = true;
float angle;
int colour;

// Posts a press and a release at a point near w's corner, so the button is worked through events
// as by a mouse.
void Click(QWindow *w)
{
    QEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.target = w;
    ev.code = 1;
    ev.x = ev.y = 2;
    ev.type = EV_BUTTONPRESS;
    QPostEvent(&ev);
    ev.type = EV_BUTTONRELEASE;
    QPostEvent(&ev);
}

void DrawView()
{
    QBC *view = qapp->GetView();
    if (!view || !view->IsEnabled())
        return;
    QCanvas *cv = view->GetCanvas();
    cv->Select();
    glViewport(0, 0, view->GetWidth(), view->GetHeight());
    glClearColor(0.1f, 0.12f, 0.16f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Both matrices are pushed here and popped at the end, so the drawing leaves the projection
    // and modelview as they were.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Height spans -1 to 1 and width follows the view's shape: 480 by 360 gives -1.33 to 1.33, so
    // the polygon isn't stretched.
    double aspect = (double)view->GetWidth() / view->GetHeight();
    glOrtho(-aspect, aspect, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The trackball's rotation, then the spin about z.
    const float *q = trackball->GetRotation();
    // The fourth component is the cosine of half the angle: 0 gives 180 degrees, 1 gives none.
    // Rounding can push it past 1, where acos returns NaN, hence the clamp.
    double w = q[3] < -1 ? -1 : q[3] > 1 ? 1 : q[3];
    double a = 2.0 * std::acos(w) * 180.0 / M_PI;
    if (std::fabs(a) > 1e-6 && (q[0] || q[1] || q[2]))
        glRotated(a, q[0], q[1], q[2]);
    // Multiplied in last, so it acts on the vertices first: the polygon spins in its own plane,
    // and the trackball's rotation then tilts that plane.
    glRotatef(angle, 0, 0, 1);
    static const float colours[3][3] = {{0.9f, 0.3f, 0.2f}, {0.3f, 0.8f, 0.3f}, {0.3f, 0.5f, 0.9f}};
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColor3fv(colours[colour]);
    // Row 0 is the triangle and row 9 has 12 sides; no selection also draws a triangle.
    int sides = 3 + (shapes->GetSelected() < 0 ? 0 : shapes->GetSelected());
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(0, 0);
    // One step past the last corner repeats the first and closes the fan.
    for (int i = 0; i <= sides; i++)
        glVertex2d(0.7 * std::cos(2 * M_PI * i / sides), 0.7 * std::sin(2 * M_PI * i / sides));
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    view->Swap();
}

void Idle()
{
    // Degrees per frame, not per second: 0.2 with the prop at 0, 2 with it at 9.
    if (spinning)
        angle += 0.2f * (1 + speed->GetValue());
    DrawView();
    frames++;
    // Tested for equality after the count goes up, so the click is posted once, after the DrawView
    // call of frame N.
    if (closeAfter >= 0 && frames == closeAfter)
        Click(titleBar->GetCloseButton());
    plat::SleepMs(10);
}

bool Event(QEvent *ev)
{
    if (ev->type == EV_NOTIFY) {
        if (ev->target == spinButton) {
            spinning = !spinning;
            spinButton->SetText(spinning ? "Stop" : "Spin");
        } else if (ev->target == resetButton) {
            // The trackball's rotation and the spinning state stay as they are.
            angle = 0;
            speed->SetValue(0);
        } else if (ev->target == quitButton) {
            qapp->Exit(0);
        } else {
            for (int i = 0; i < 3; i++)
                if (ev->target == colourRadio[i])
                    colour = i;
        }
        return true;
    }
    if (ev->type == EV_MOTION && ev->target == qapp->GetView()) {
        // Left button held: one trackball step from the last position.
        static int lastX = -1, lastY = -1;
        // Forgetting the position once the button is up keeps the next drag from jumping from
        // where the last one ended.
        if (!(qapp->GetButtons() & 2)) {
            lastX = -1;
            return true;
        }
        if (lastX >= 0)
            trackball->Drag(lastX, lastY, ev->x, ev->y);
        lastX = ev->x;
        lastY = ev->y;
        return true;
    }
    return false;
}

// Idle and DrawView use these objects without a null check, so neither may run after this.
void Exit()
{
    delete status;
    delete speed;
    delete shapes;
    for (QRadio *r : colourRadio)
        delete r;
    delete quitButton;
    delete resetButton;
    delete spinButton;
    delete titleBar;
    delete trackball;
    QMessage("widgets_demo: closed after %d frames\n", frames);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && !strcmp(argv[1], "--close-after"))
        closeAfter = atoi(argv[2]);

    QApp *app = new QApp("widgets_demo");
    app->SetShellRect(&shellRect);
    app->SetViewRect(&viewRect);
    app->SetFlag(NO_STATEMANAGER);
    app->Create();
    QWindow *root = app->GetShell();

    titleBar = new QTitleBar(root, "Widgets demo");
    const int x = 530;
    spinButton = new QButton(root, QRect(x, 40, 100, 28), "Stop");
    spinButton->SetShortcut('S');
    resetButton = new QButton(root, QRect(x + 110, 40, 100, 28), "Reset");
    quitButton = new QButton(root, QRect(x + 220, 40, 100, 28), "Quit");
    const char *names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; i++)
        colourRadio[i] = new QRadio(root, QRect(x, 90 + 22 * i, 100, 16), names[i], &colourGroup);
    colourRadio[0]->SetSelected(true);
    shapes = new QListBox(root, QRect(x, 170, 200, 120), 0);
    const char *shapeNames[] = {"Triangle", "Square", "Pentagon", "Hexagon", "Heptagon",
                                "Octagon", "Nonagon", "Decagon", "11 sides", "12 sides"};
    // DrawView takes the number of sides from the row number plus 3, so the order of the names
    // matters.
    for (const char *s : shapeNames)
        shapes->AddString(s);
    speed = new QProp(root, QRect(x, 310, 200, 18), PROP_HORIZONTAL, PROP_SHOWVALUE);
    speed->SetRange(0, 9);
    speed->SetProportion(1, 5);
    status = new QLabel(root, QRect(x, 350, 1, 1),
                        "Drag in the view to turn it.\nS toggles the spin.\nThe close box ends.");
    // Sized to the view because Event hands it positions from the view's motion events.
    trackball = new QTrackball(viewRect.width, viewRect.height, 0, 0);

    // Set once the widgets and the trackball exist, since Idle reads them without a check.
    app->SetIdleProc(Idle);
    app->SetEventProc(Event);
    app->SetExitProc(Exit);
    app->Run();
}
