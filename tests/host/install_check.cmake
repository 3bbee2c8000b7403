# Installs the server component into a fresh folder and checks what a user's systemd needs:
# the binary, a unit that starts that binary, and the example server.ini.
#   cmake -DBUILD_DIR=... -DSTAGE=... -P install_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/InstallStage.cmake)
install_into_stage(${BUILD_DIR} ${STAGE} server
                   bin/kvel3host lib/systemd/system/kvel3host.service share/kvel3host/server.ini.example)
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
