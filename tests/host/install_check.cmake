# Installs the server component into a fresh folder and checks what a user's systemd needs:
# the binary, a unit that starts that binary, and the example server.ini.
#   cmake -DBUILD_DIR=... -DSTAGE=... -P install_check.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component server --prefix ${STAGE}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/kvel3host lib/systemd/system/kvel3host.service share/kvel3host/server.ini.example)
  if(NOT EXISTS ${STAGE}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(STRINGS ${STAGE}/lib/systemd/system/kvel3host.service lines)
foreach(wanted "ExecStart=[^ ]*/bin/kvel3host$" "^Type=notify$" "^Restart=on-failure$" "^StateDirectory=ombrel/kvel3$"
               "^Environment=KVEL3_COMMON_APPDATA=/var/lib$")
  set(found FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "${wanted}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "the unit has no line matching ${wanted}")
  endif()
endforeach()
file(REMOVE_RECURSE ${STAGE})
