# Runs the picture and icon generator into a fresh folder and compares what
# it writes with the committed files, byte for byte.
#   cmake -DGENERATOR=ruvo-art -DSOURCE=res -DWORK=dir -P check-art.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
foreach(name ruvo.bmp ruvo.ico)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${SOURCE}/${name} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name}: the generator's output differs from the committed file; run `ruvo-art res` and commit both")
  endif()
endforeach()
