// An icon drawn from one picture file per size, each read only when the
// size is asked for.
#pragma once

#include <QIcon>
#include <QString>

namespace winapi {

// The icon of the PNG files in the folder, each named by its size in pixels
// (16.png, 32.png, ...); null when there are none. Nothing is decoded until
// a size is drawn, no picture is converted on Qt's pool threads, and the
// sizes offered for a window's icon end at 128 pixels: X11 reads every size
// offered when a window carrying the icon is made.
QIcon sizedIcon(const QString &folder);

}  // namespace winapi
