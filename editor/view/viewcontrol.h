// The user's control of the 3D view: the trackball rotation of a left drag, the wheel's zoom,
// the middle button's pan, Home, and the clock-driven turning that space switches on and off.
#ifndef LACQUER_VIEWCONTROL_H
#define LACQUER_VIEWCONTROL_H

class QTrackball;

// The view's whole state: rotation, zoom, pan, the turning, the drag in progress and the
// model's angles of the last frame. Times are the editor clock's milliseconds.
class ViewControl
{
public:
    ViewControl();

    // Back to the start: no rotation, zoom or pan; the turning restarts from angle 0 at time now.
    void Reset(long long nowMs);
    // Switches the clock-driven turning on or off at time now; angles stay where they are.
    void ToggleTurning(long long nowMs);
    bool IsTurning() const { return turning; }
    // The turning angles about x, y and z (degrees) at time now: 10, 11 and 1 degrees for every
    // second the turning was on.
    void TurnAngles(long long nowMs, float out[3]) const;

    // One left-drag step in view pixels, on a trackball over the square (ax, ay, side) the drag
    // started in. The trackball, when given, is fed the same step.
    void Rotate(QTrackball *trackball, int ax, int ay, int side, int x1, int y1, int x2, int y2);
    // A wheel step: positive steps bring the model nearer.
    void Zoom(int steps);
    // A middle-drag step in view pixels.
    void Pan(int dx, int dy);

    // Puts the user's rotation, zoom and pan into the model-view matrix that the camera set up
    // (the current matrix mode must be the model-view): the model turns about its own centre in
    // screen axes, moves along the line of sight and across the screen; then the model's own
    // turning, angles in degrees about x, y and z.
    void Apply(const float modelAngles[3]) const;

    // The accumulated rotation as a column-major 4x4 matrix (for tests and diagnostics).
    const float *Rotation() const { return rotation; }
    float ZoomFactor() const { return zoom; }

    // The model's angles: fixed ones (the command line's), or none to follow the turning again.
    void FixAngles(const float *fixed);
    // Brings the angles up to time now unless they are fixed; the angles the frame draws with.
    const float *AnglesAt(long long nowMs);
    const float *Angles() const { return angles; }

    // The mouse buttons held over the view (bit 0 left, 1 middle, 2 right) and the pointer's
    // last place, in view pixels.
    int dragButtons = 0;
    int lastX = 0, lastY = 0;

private:
    float rotation[16];
    int stepsSinceOrthonormal = 0;
    float zoom = 1.0f;
    int panX = 0, panY = 0; // pixels
    bool turning = true;
    long long turnedMs = 0;    // time turned before the last start
    long long turnStartMs = 0; // the clock's reading at the last start (or reset)
    float angles[3] = {0, 0, 0};
    bool anglesFixed = false;
};

// Turns the current matrix by the model's angles (degrees about x, then y, then z), as the view
// and the contact sheet's model cells turn the model.
void ViewTurn(const float angles[3]);

#endif
