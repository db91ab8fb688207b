// The application's identity: what the program registered
// (winapi/identity.h), or one made from the executable's file name.
#pragma once

#include <QIcon>
#include <winapi/identity.h>

class QWidget;

namespace winapi {

// Every field set: a program that registered nothing is known by its file
// name, as its id and icon name too, and has no installed help folder,
// version or usage text ("").
const ApplicationIdentity &applicationIdentity();

// Names the application after its desktop entry, so that the X11 window class
// and the Wayland app id match the launcher, and finds the desktop icon.
void setApplicationIdentity();

// The program's desktop icon (its linked resources, or the icon theme's
// entry); null when there is none. It is given to each window the desktop
// shows (main windows, boxes, the help viewer) rather than to the whole
// application, so that menus, which are windows too on X11, carry none:
// every pop-up would read all its sizes as it opens.
const QIcon &desktopIcon();
void setDesktopIcon(const QIcon &icon);
// The desktop icon as the window's own, where there is one.
void giveDesktopIcon(QWidget *window);

}  // namespace winapi
