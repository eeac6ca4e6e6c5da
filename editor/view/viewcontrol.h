// The user's control of the 3D view: the trackball rotation of a left drag, the wheel's zoom,
// the middle button's pan, Home, and the clock-driven turning that space switches on and off.
#ifndef LACQUER_VIEWCONTROL_H
#define LACQUER_VIEWCONTROL_H

class QTrackball;

// Back to the start: no rotation, zoom or pan; the turning restarts from angle 0 at time now.
void ViewReset(int nowMs);
// Switches the clock-driven turning on or off at time now; angles stay where they are.
void ViewToggleTurning(int nowMs);
bool ViewIsTurning();
// The turning angles about x, y and z (degrees) at time now: 10, 11 and 1 degrees for every
// second the turning was on.
void ViewTurnAngles(int nowMs, float angles[3]);

// One left-drag step in view pixels, on a trackball over the square (ax, ay, side) the drag
// started in. The trackball, when given, is fed the same step.
void ViewRotate(QTrackball *trackball, int ax, int ay, int side, int x1, int y1, int x2, int y2);
// A wheel step: positive steps bring the model nearer.
void ViewZoom(int steps);
// A middle-drag step in view pixels.
void ViewPan(int dx, int dy);

// Puts the user's rotation, zoom and pan into the model-view matrix that the camera set up
// (the current matrix mode must be the model-view): the model turns about its own centre in
// screen axes, moves along the line of sight and across the screen; then the model's own
// turning, angles in degrees about x, y and z.
void ViewApply(const float angles[3]);
// Turns the current matrix by the model's angles (degrees about x, then y, then z), as the view
// and the contact sheet's model cells turn the model.
void ViewTurn(const float angles[3]);

// The accumulated rotation as a column-major 4x4 matrix (for tests and diagnostics).
const float *ViewRotation();
float ViewZoomFactor();

#endif
