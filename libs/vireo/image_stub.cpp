/*
 * Satisfies the image-reading interface without decoding: each format reader returns false and
 * leaves its source unread.
 */
#include "vireo/image.h"
bool QImage::ReadSGI(QImageSource &, const char *) { return false; }
bool QImage::ReadTGA(QImageSource &, const char *) { return false; }
bool QImage::ReadBMP(QImageSource &, const char *) { return false; }
bool QImage::ReadPSD(QImageSource &, const char *) { return false; }
bool QImage::ReadMIP(QImageSource &, const char *) { return false; }
bool QImage::ReadJPG(QImageSource &, const char *) { return false; }
// The argument is ignored; layerCount starts at zero.
QPSD::QPSD(const char *) : layerCount(0) {}
QPSD::~QPSD() {}
// The target bitmap keeps its previous contents.
void QPSD::Render(QBitMap *) {}
