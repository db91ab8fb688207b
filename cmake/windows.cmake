# The real Windows build: ruvo.exe from the program's sources against the
# Windows headers and libraries of the MinGW toolchain, with res/ruvo.rc
# compiled by windres and linked in. winapi/ is not part of this build.
# Included by the top CMakeLists.txt when building for Windows.
if(NOT MINGW)
  message(FATAL_ERROR "ruvo: the Windows build expects a MinGW-w64 toolchain (presets windows, windows64)")
endif()

enable_language(RC)

# The resource script is UTF-8 (#pragma code_page(65001)); windres reads it
# through the C preprocessor of the same toolchain, which defines RC_INVOKED
# so that <windows.h> gives the resource compiler only what it understands.
# resource.h and the picture and icon files are found through res/.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -c 65001")

add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wall> $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>)

# One file that runs by itself: GUI subsystem (WinMain, no console), the C
# and C++ run-times linked in, only system DLLs imported; a release build is
# stripped, as the zip ships it.
# windows/ holds the Windows build's own WinHelpA, which opens the HTML help
# in the browser (shell32, ole32). The board speaks to screen readers
# through oleacc (LresultFromObject) and oleaut32 (BSTR); the interface ids
# come from uuid, which goes first: oleacc's import library has an
# IID_IAccessible of its own that is a stub, not the id. The manifest (res/windows/) tells Windows
# to run it as asInvoker and to draw it with GDI scaling on dense screens.
add_executable(ruvo WIN32 ${RUVO_PROGRAM_SOURCES} ${CMAKE_SOURCE_DIR}/res/ruvo.rc
  ${CMAKE_SOURCE_DIR}/res/windows/manifest.rc ${CMAKE_SOURCE_DIR}/windows/winhelp.cpp)
target_include_directories(ruvo PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/res ${CMAKE_SOURCE_DIR}/res/windows)
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/windows/manifest.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/res/windows/ruvo.manifest)
target_link_options(ruvo PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
target_link_libraries(ruvo PRIVATE user32 gdi32 advapi32 shell32 ole32 uuid oleacc oleaut32 kernel32)
set_target_properties(ruvo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Installed, ruvo.exe stands beside its help/ folder and the licence.
install(TARGETS ruvo RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
  add_subdirectory(tests/conformance)
endif()
