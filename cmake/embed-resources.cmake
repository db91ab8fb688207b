# Writes a C++ source holding the bytes of a compiled resource file, whose
# static initializer hands them to winapi before main runs.
#   cmake -DINPUT=ruvo.res -DOUTPUT=ruvo_res.cpp -P embed-resources.cmake
file(READ ${INPUT} hex HEX)
get_filename_component(name ${INPUT} NAME)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Thirty-two bytes a line keeps the file readable in a diff.
string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${name} by embed-resources.cmake; do not edit.
#include <cstddef>

namespace winapi {
void registerModuleResources(const unsigned char *data, std::size_t size);
}

namespace {
alignas(4) const unsigned char moduleResources[${size}] = {
    ${bytes}
};
const bool registered = (winapi::registerModuleResources(moduleResources, sizeof moduleResources), true);
}  // namespace
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
