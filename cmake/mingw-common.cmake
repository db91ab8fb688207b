# The part both MinGW toolchain files share; RUVO_MINGW_TRIPLET names the
# target. The win32 thread model needs no winpthread DLL, so the static
# executable depends on system DLLs only.
foreach(tool gcc g++)
  find_program(RUVO_MINGW_${tool}
    NAMES ${RUVO_MINGW_TRIPLET}-${tool}-win32 ${RUVO_MINGW_TRIPLET}-${tool}
    REQUIRED)
endforeach()
find_program(RUVO_MINGW_WINDRES NAMES ${RUVO_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_C_COMPILER ${RUVO_MINGW_gcc})
set(CMAKE_CXX_COMPILER ${RUVO_MINGW_g++})
set(CMAKE_RC_COMPILER ${RUVO_MINGW_WINDRES})

set(CMAKE_FIND_ROOT_PATH /usr/${RUVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
