// DCamera: the projection and view of the 3D scene, installed into OpenGL at the start of each
// frame, and the far-plane-free sky projection used by sky shaders.
#ifndef RENDER_CAMERA_H
#define RENDER_CAMERA_H

class DPipe;

// View methods of DCamera::method.
enum
{
    DCAM_LOOKAT = 0,         // eye, target, up
    DCAM_ORBIT = 1,          // distance and orbit angles o1..o3
    DCAM_MATRIX = 2,         // distance, target, rotation matrix, eye
    DCAM_ANGLES = 3,         // angles about z, y, x, then distance
    DCAM_TARGET_ANGLES = 4,  // target, angles, eye
};

class DCamera
{
public:
    DCamera();

    // Loads projection, viewport and view into OpenGL, matrix modes through the pipe, and
    // records the matrices it loaded.
    void InstallState(DPipe *pipe);

    void SetViewport(int x, int y, int w, int h)
    {
        vx = x;
        vy = y;
        vw = w;
        vh = h;
    }
    void SetPlanes(float n, float f)
    {
        nearPlane = n;
        farPlane = f;
    }
    void SetEye(float x, float y, float z)
    {
        eye[0] = x;
        eye[1] = y;
        eye[2] = z;
    }
    void SetTarget(float x, float y, float z)
    {
        target[0] = x;
        target[1] = y;
        target[2] = z;
    }
    void SetUp(float x, float y, float z)
    {
        up[0] = x;
        up[1] = y;
        up[2] = z;
    }

    const float *GetProjection() const { return projection; }
    const float *GetSkyProjection() const { return skyProjection; }
    const float *GetView() const { return view; }

    int method;
    float nearPlane;
    float farPlane;
    float aspect;
    float fov; // vertical, degrees
    float projection[16];
    float skyProjection[16];
    float view[16];
    int vx, vy, vw, vh;
    float eye[3];
    float target[3];
    float up[3];
    float ax, ay, az;    // degrees
    float o1, o2, o3;    // orbit angles, degrees
    float distance;
    float rotation[16];
};

#endif
