# Cross-compiling ruvo.exe for 32-bit Windows with Debian's MinGW-w64 (i686),
# against the real Windows headers and libraries of that toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(RUVO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
