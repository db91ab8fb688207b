# Run by cpack once it has made the zip (CPACK_POST_BUILD_SCRIPTS): makes the
# Windows installer, ruvo-VERSION-win64.msi (win32), beside the zip from the
# same staged files. wixl (msitools) builds it from ruvo.wxs; msibuild then
# adds what wixl cannot describe, the dialogs of an installation with its
# user interface (ui/*.idt): the licence to accept, then the last page, which
# says whether Ruvo was installed, repaired or removed. A silent installation
# (msiexec /qn) shows neither.
foreach(tool wixl msibuild)
  find_program(RUVO_${tool} ${tool})
  if(NOT RUVO_${tool})
    message(FATAL_ERROR "ruvo: the Windows installer needs ${tool} (tools/setup --test installs it)")
  endif()
endforeach()

set(work ${CPACK_TOPLEVEL_DIRECTORY}/msi)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
# wixl takes the files' paths relative to where it runs.
file(CREATE_LINK ${CPACK_TEMPORARY_DIRECTORY} ${work}/stage SYMBOLIC)
file(COPY_FILE ${CPACK_RUVO_ICON} ${work}/ruvo.ico)
if(CPACK_SYSTEM_NAME STREQUAL "win64")
  set(options -a x64 -D Win64=yes -D ProgramFiles=ProgramFiles64Folder)
else()
  set(options -a x86 -D Win64=no -D ProgramFiles=ProgramFilesFolder)
endif()
# The installed files' size in KiB, each file rounded up to whole KiB.
file(GLOB_RECURSE installed ${CPACK_TEMPORARY_DIRECTORY}/* ${work}/ruvo.ico)
set(size 0)
foreach(path ${installed})
  file(SIZE ${path} bytes)
  math(EXPR size "${size} + (${bytes} + 1023) / 1024")
endforeach()
execute_process(
  COMMAND ${RUVO_wixl} ${options} -D Version=${CPACK_PACKAGE_VERSION} -D Stage=stage -D Icon=ruvo.ico
          -D EstimatedSize=${size}
          -o ruvo.msi ${CPACK_RUVO_WXS}
  WORKING_DIRECTORY ${work} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ruvo: wixl could not build the installer")
endif()

# The licence as the dialog's rich text: one paragraph per paragraph of
# LICENSE, its lines joined.
file(READ ${CPACK_RUVO_LICENSE} licence)
string(REGEX REPLACE "([\\\\{}])" "\\\\\\1" licence "${licence}")
string(REGEX REPLACE "\n\n+" "\\\\par\\\\par " licence "${licence}")
string(REGEX REPLACE "[\r\n]+" " " licence "${licence}")
set(RUVO_LICENSE_RTF "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs16 ${licence}}")
get_filename_component(ui ${CPACK_RUVO_WXS} DIRECTORY)
set(ui ${ui}/ui)
configure_file(${ui}/Control.idt.in ${work}/Control.idt @ONLY)
set(tables)
foreach(table Dialog ControlEvent ControlCondition CheckBox TextStyle)
  list(APPEND tables -i ${ui}/${table}.idt)
endforeach()
execute_process(
  COMMAND ${RUVO_msibuild} ruvo.msi ${tables} -i Control.idt
          -q "INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'DlgFont8')"
          -q "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('LicenseDlg', 'NOT Installed', 1100)"
          -q "INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('ExitDlg', -1)"
          -q "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('RepairWhenInstalled', 'Installed AND NOT REMOVE AND NOT REINSTALL', 790)"
          -q "UPDATE `InstallExecuteSequence` SET `Sequence` = 6150 WHERE `Action` = 'WriteRegistryValues'"
  WORKING_DIRECTORY ${work} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ruvo: msibuild could not add the installer's dialogs")
endif()

file(COPY_FILE ${work}/ruvo.msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
message(STATUS "ruvo: - installer: ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
