# Run when installing (packaging/CMakeLists.txt): installs the desktop entry
# with its Exec line naming the game by its full path under the prefix being
# installed to. RUVO_GAME and RUVO_APPLICATIONS are relative to the prefix
# unless absolute.
set(game ${RUVO_GAME})
if(NOT IS_ABSOLUTE "${game}")
  set(game "${CMAKE_INSTALL_PREFIX}/${game}")
endif()
# A path with a blank or another character the entry's format reserves is
# quoted, with the characters a quoted argument escapes escaped.
if(game MATCHES "[] \t\"'\\`$%;<>|&()*?#~[]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" game "${game}")
  string(REPLACE "%" "%%" game "${game}")
  set(game "\"${game}\"")
endif()
file(READ ${RUVO_DESKTOP_SOURCE} entry)
string(REGEX REPLACE "\nExec=ruvo\n" "\nExec=${game}\n" entry "${entry}")
file(WRITE ${RUVO_DESKTOP_STAGED} "${entry}")
set(applications ${RUVO_APPLICATIONS})
if(NOT IS_ABSOLUTE "${applications}")
  set(applications "${CMAKE_INSTALL_PREFIX}/${applications}")
endif()
file(INSTALL ${RUVO_DESKTOP_STAGED} DESTINATION ${applications})
