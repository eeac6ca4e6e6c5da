// The camera: projection, sky projection, viewport and the five view methods.
#include "render/camera.h"

#include "render/pipe.h"
#include "vireo/log.h"

#include "vireo/gl.h"
#include <cstring>

// Turns camera parameters into OpenGL matrices: InstallState builds each one on the GL matrix
// stack, then reads it back into the members the getters return, which hold identity until then.
// It needs a current GL context and leaves the view loaded in modelview mode.
static void Identity(float *m)
{
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

DCamera::DCamera()
    : method(DCAM_LOOKAT), nearPlane(0.1f), farPlane(1000.0f), aspect(1.0f), fov(60.0f), vx(0), vy(0),
      vw(100), vh(100), ax(0), ay(0), az(0), o1(0), o2(0), o3(0), distance(1.0f)
{
    Identity(projection);
    Identity(skyProjection);
    Identity(view);
    Identity(rotation);
    eye[0] = eye[1] = eye[2] = 0;
    target[0] = target[1] = target[2] = 0;
    up[0] = 0;
    up[1] = 1;
    up[2] = 0;
}

void DCamera::InstallState(DPipe *pipe)
{
    // The sky projection has a far plane far beyond any scene so sky geometry is never clipped.
    if (pipe)
        pipe->MatrixMode(GL_PROJECTION);
    else
        glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, aspect, nearPlane, 100000.0);
    glGetFloatv(GL_PROJECTION_MATRIX, skyProjection);

    // Built second so the scene projection is the one left loaded in GL.
    glLoadIdentity();
    gluPerspective(fov, aspect, nearPlane, farPlane);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);

    if (pipe)
        pipe->MatrixMode(GL_MODELVIEW);
    else
        glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(vx, vy, vw, vh);

    switch (method)
    {
    case DCAM_LOOKAT:
        // Eye on the target gives no direction: look along +z instead (and keep that target).
        if (eye[0] == target[0] && eye[1] == target[1] && eye[2] == target[2])
            target[2] = eye[2] + 1.0f;
        gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2]);
        break;
    case DCAM_ORBIT:
        // The call written last acts on a point first: o1 about z, o2 about x, o3 about z, then
        // the push back. With distance 5 the world origin lands at (0, 0, -5).
        glTranslatef(0, 0, -distance);
        glRotatef(-o3, 0, 0, 1);
        glRotatef(-o2, 1, 0, 0);
        glRotatef(o1, 0, 0, 1);
        break;
    case DCAM_MATRIX:
        if (distance != 0)
            glTranslatef(0, 0, -distance);
        // A point p becomes rotation * (p + eye) + target; eye is added here, while
        // DCAM_TARGET_ANGLES subtracts it.
        glTranslatef(target[0], target[1], target[2]);
        glMultMatrixf(rotation);
        glTranslatef(eye[0], eye[1], eye[2]);
        break;
    case DCAM_ANGLES:
        glRotatef(az, 0, 0, 1);
        glRotatef(ay, 0, 1, 0);
        glRotatef(ax, 1, 0, 0);
        // Applied before the rotations, so the offset itself turns: distance 5 with ay 90 puts the
        // origin at (-5, 0, 0).
        glTranslatef(0, 0, -distance);
        break;
    case DCAM_TARGET_ANGLES:
        glTranslatef(target[0], target[1], target[2]);
        if (az != 0)
            glRotatef(az, 0, 0, 1);
        // Here ay turns about x and ax about y, the reverse of DCAM_ANGLES.
        if (ay != 0)
            glRotatef(ay, 1, 0, 0);
        if (ax != 0)
            glRotatef(ax, 0, 1, 0);
        glTranslatef(-eye[0], -eye[1], -eye[2]);
        break;
    default:
        QWarn("DCamera:InstallState(); unknown method %d", method);
        break;
    }
    // After an unknown method this records the identity loaded above.
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
}
