// The application's identity on the desktop.
#pragma once

namespace winapi {

// Names the application after its desktop entry, so that the X11 window class
// and the Wayland app id match the launcher, and gives the windows without an
// icon of their own (the help viewer, boxes without an owner) the game's icon.
void setApplicationIdentity();

}  // namespace winapi
