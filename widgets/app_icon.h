#pragma once

#include <QIcon>

// The program's icon, drawn at every size from 16 to 256 pixels, so that it
// stays sharp at any size and device pixel ratio.
QIcon appIcon();

// The icon of a picture file together with its twice-as-large drawing
// ("name@2x.png" beside "name.png"), so that it stays sharp at a device
// pixel ratio of 2.
QIcon sharpIcon(const QString &path);
