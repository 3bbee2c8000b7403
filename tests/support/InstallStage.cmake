# For install checks run with `cmake -P`: installs one component of a build into a fresh
# folder and fails unless each of the files (paths below that folder) is there.
#   install_into_stage(BUILD_DIR STAGE COMPONENT FILE...)
function(install_into_stage build_dir stage component)
  file(REMOVE_RECURSE ${stage})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${build_dir} --component ${component} --prefix ${stage}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
  endif()
  foreach(file ${ARGN})
    if(NOT EXISTS ${stage}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
endfunction()
