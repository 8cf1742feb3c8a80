#pragma once
// RGB32 images for converted pictures, over buffers that are reused once the
// last copy of an image is gone. A fresh multi-megabyte buffer costs a page
// fault per page on its first write (most of the conversion's time at 1080p
// on a virtual machine); a reused one does not. Any thread may take images
// and drop them.

#include <QImage>

class RgbImagePool {
public:
    // Buffers kept for reuse; more are freed.
    static constexpr int kKept = 4;

    // An uninitialised width x height RGB32 image; null when out of memory.
    static QImage take(int width, int height);
    // Buffers waiting for reuse (for tests).
    static int spareCount();
};
