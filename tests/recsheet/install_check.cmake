# Installs the converter component into a fresh folder and checks what a desktop needs: the
# program, a valid desktop entry that starts it with a .zdat file and lists it for that type,
# and the .zdat file type, registered in the databases below the prefix.
#   cmake -DBUILD_DIR=... -DSTAGE=... -P install_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/InstallStage.cmake)
set(entry ${STAGE}/share/applications/recsheet.desktop)
install_into_stage(${BUILD_DIR} ${STAGE} converter
                   bin/recsheet share/applications/recsheet.desktop share/mime/packages/recsheet-zdat.xml)

find_program(validate desktop-file-validate)
if(NOT validate)
  message(FATAL_ERROR "desktop-file-validate is missing (package desktop-file-utils, which scripts/test installs)")
endif()
execute_process(COMMAND ${validate} ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT result EQUAL 0 OR report)
  message(FATAL_ERROR "the desktop entry is not valid: ${report}")
endif()

# file_contains(FILE PATTERN): fails unless a line of FILE matches PATTERN.
function(file_contains file pattern)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "missing: ${file}")
  endif()
  file(STRINGS ${file} lines REGEX "${pattern}")
  if(NOT lines)
    message(FATAL_ERROR "${file} has no line matching ${pattern}")
  endif()
endfunction()
file_contains(${entry} "^Exec=${STAGE}/bin/recsheet %f$")
file_contains(${entry} "^MimeType=application/x-zdat;$")
# What the databases made of the entry and the type: .zdat files are of the type, and the
# entry opens that type.
file_contains(${STAGE}/share/mime/globs2 "^[0-9]+:application/x-zdat:\\*\\.zdat$")
file_contains(${STAGE}/share/applications/mimeinfo.cache "^application/x-zdat=recsheet.desktop;$")
file(REMOVE_RECURSE ${STAGE})
