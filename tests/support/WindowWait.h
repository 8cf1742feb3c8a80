#pragma once
// For window tests: the window's navigation runs on its worker thread, so a
// step, an open or a close is shown only once its result comes back. Waits
// on the window's signals, never on the clock.

#include "app/Zentrave.h"

#include <QSignalSpy>

// True once nothing is posted or running and the last result is shown; false
// when no result came within timeoutMs.
inline bool waitForNavigation(Zentrave& window, int timeoutMs = 30000)
{
    QSignalSpy idle(&window, &Zentrave::navigationIdle);
    while (window.isBusy()) {
        if (!idle.wait(timeoutMs))
            return false;
    }
    return true;
}
