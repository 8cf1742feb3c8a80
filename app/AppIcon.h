#pragma once
// The icon shared by the main window, the start-up notice and the statistics
// window: image/QRL_F_big.ico beside the executable. A missing file gives a
// null icon and no message.

#include <QIcon>

QIcon applicationIcon();
