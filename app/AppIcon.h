#pragma once
// The icon shared by the main window, the start-up notice and the statistics
// window: image/QRL_F_big.ico beside the executable; when installed, the
// desktop entry's icon under share/icons. None found gives a null icon and
// no message.

#include <QIcon>

QIcon applicationIcon();
