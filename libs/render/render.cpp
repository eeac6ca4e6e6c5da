// The 3D library's version text, reported by tools and tests.
const char *DRenderLibraryVersion()
{
    return "render 1.0";
}
