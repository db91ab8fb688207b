# Cross-compiling ruvo.exe for 64-bit Windows with Debian's MinGW-w64 (x86_64),
# against the real Windows headers and libraries of that toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(RUVO_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
