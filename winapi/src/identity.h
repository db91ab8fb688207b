// The application's identity: what the program registered
// (winapi/identity.h), or one made from the executable's file name.
#pragma once

#include <winapi/identity.h>

namespace winapi {

// Every field set: a program that registered nothing is known by its file
// name, as its id and icon name too, and has no installed help folder,
// version or usage text ("").
const ApplicationIdentity &applicationIdentity();

// Names the application after its desktop entry, so that the X11 window class
// and the Wayland app id match the launcher, and gives the windows without an
// icon of their own (the help viewer, boxes without an owner) the program's icon.
void setApplicationIdentity();

}  // namespace winapi
