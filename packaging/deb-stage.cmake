# Run by cpack on the staged Debian package: moves the game from usr/bin to
# usr/games, where Debian keeps games (and its desktop entry's Exec with it),
# and adds the files only a Debian package carries (its changelog under
# Debian's name, lintian's overrides), which an install into a prefix of
# one's own does without.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  foreach(root ${CPACK_TEMPORARY_DIRECTORY} ${staged})
    if(EXISTS ${root}/usr/bin/ruvo)
      file(MAKE_DIRECTORY ${root}/usr/games)
      file(RENAME ${root}/usr/bin/ruvo ${root}/usr/games/ruvo)
      # The desktop entry names the game by its full path: the new one.
      file(GLOB entries ${root}/usr/share/applications/*.desktop)
      foreach(entry ${entries})
        file(READ ${entry} text)
        string(REPLACE "\nExec=/usr/bin/ruvo\n" "\nExec=/usr/games/ruvo\n" text "${text}")
        file(WRITE ${entry} "${text}")
      endforeach()
      file(GLOB left ${root}/usr/bin/*)
      if(NOT left)
        file(REMOVE_RECURSE ${root}/usr/bin)
      endif()
      file(MAKE_DIRECTORY ${root}/usr/share/doc/ruvo ${root}/usr/share/lintian/overrides)
      file(COPY_FILE ${CPACK_RUVO_DEBIAN_CHANGELOG} ${root}/usr/share/doc/ruvo/changelog.Debian.gz)
      file(COPY_FILE ${CPACK_RUVO_LINTIAN_OVERRIDES} ${root}/usr/share/lintian/overrides/ruvo)
      file(CHMOD ${root}/usr/share/doc/ruvo/changelog.Debian.gz ${root}/usr/share/lintian/overrides/ruvo
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
endif()
