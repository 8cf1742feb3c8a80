#pragma once
// RGB32 images for converted pictures, over buffers that are reused once the
// last copy of an image is gone. A fresh multi-megabyte buffer costs a page
// fault per page on its first write (on a virtual machine, memory the process
// has not held recently costs about 2.5 ms per MB); a reused one does not.
// While the cache holds the shown image, the view keeps one more buffer of
// its picture size ready, faulted in on a background thread, so that the next
// picture it converts finds a buffer without faults. Any thread may take images and
// drop them.

#include <QImage>

class RgbImagePool {
public:
    // Buffers kept for reuse; beyond them the oldest are freed.
    static constexpr int kKept = 4;
    // Buffers kept ready for the view's picture size.
    static constexpr int kReady = 1;

    // An uninitialised width x height RGB32 image; null when out of memory.
    // With fromReady, the buffers prepare() keeps come first, then a spare
    // one, then one being faulted in (waited for).
    static QImage take(int width, int height, bool fromReady = false);
    // Has kReady buffers of this size kept ready for take(..., true): spare
    // ones, or fresh ones faulted in on a background thread. Buffers ready
    // for another size go back to the spares.
    static void prepare(int width, int height);
    // Buffers waiting for reuse, the ready one not counted (for tests).
    static int spareCount();
    // Waits until kReady buffers of this size are ready; false when another
    // size is wanted meanwhile or memory ran out (for tests).
    static bool waitReady(int width, int height);
};
