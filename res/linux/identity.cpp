// The game's name, desktop id, icon and installed help folder, handed to
// winapi before main runs; the Linux build links it with the resources.
#include <winapi/identity.h>

namespace {
const bool registered = (winapi::registerApplicationIdentity(
                             {"ruvo", "io.github.ruvo.Ruvo", "io.github.ruvo.Ruvo", "../share/ruvo/help"}),
                         true);
}  // namespace
