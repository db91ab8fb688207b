// An icon drawn from one picture file per size, each read only when the
// size is asked for.
#pragma once

#include <QIcon>
#include <QString>

namespace winapi {

// The icon of the PNG files in the folder, each named by its size in pixels
// (16.png, 32.png, ...); null when there are none. Nothing is decoded until
// a size is drawn (X11 reads every size when a window carrying the icon is
// made), and no picture is converted on Qt's pool threads.
QIcon sizedIcon(const QString &folder);

}  // namespace winapi
