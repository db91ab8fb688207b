// The sample's own name and desktop id, handed to winapi before main as the
// game hands over its own: its registry is its own, not the game's.
#include <winapi/identity.h>

namespace {
const bool registered = (winapi::registerApplicationIdentity(
                             {"winapi-sample", "org.example.WinapiSample", nullptr, nullptr, nullptr, nullptr, nullptr}),
                         true);
}  // namespace
