# Installs the converter component into fresh folders and checks what a desktop needs: the
# program, a valid desktop entry that starts it with a .zdat file and lists it for that type,
# and the .zdat file type, registered in the databases below the prefix; also below a prefix
# with blanks and shell characters. A staged install (DESTDIR) writes below its staging
# folder alone.
#   cmake -DBUILD_DIR=... -DSTAGE=... -P install_check.cmake
foreach(tool desktop-file-validate gio)
  find_program(${tool} ${tool})
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} is missing (packages desktop-file-utils and libglib2.0-bin, which scripts/test installs)")
  endif()
endforeach()
file(REMOVE_RECURSE ${STAGE})
# The entry that installs once wrote into the build tree, left there by an older build.
file(REMOVE ${BUILD_DIR}/recsheet/ui/recsheet.desktop)

# install_converter(PREFIX DESTDIR-SETTING): `cmake --install` of the component below PREFIX,
# with DESTDIR set by `cmake -E env` (--unset=DESTDIR or DESTDIR=FOLDER).
function(install_converter prefix destdir)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${destdir} ${CMAKE_COMMAND} --install ${BUILD_DIR} --component
                          converter --prefix ${prefix}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install with ${destdir} into ${prefix} failed: ${result}")
  endif()
endfunction()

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

# file_has_line(FILE LINE): fails unless FILE holds LINE as a whole line.
function(file_has_line file line)
  string(REGEX REPLACE "([][\\\\.*+?^$()|])" "\\\\\\1" pattern "${line}")
  file_contains(${file} "^${pattern}$")
endfunction()

# check_installed(ROOT PREFIX EXEC-LINE): the files of an install below PREFIX lie below ROOT,
# and its entry starts the program with EXEC-LINE.
function(check_installed root prefix exec_line)
  foreach(file bin/recsheet share/applications/recsheet.desktop share/mime/packages/recsheet-zdat.xml)
    if(NOT EXISTS ${root}${prefix}/${file})
      message(FATAL_ERROR "not installed: ${root}${prefix}/${file}")
    endif()
  endforeach()
  set(entry ${root}${prefix}/share/applications/recsheet.desktop)
  execute_process(COMMAND ${desktop-file-validate} ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE report
                  ERROR_VARIABLE report)
  if(NOT result EQUAL 0 OR report)
    message(FATAL_ERROR "the desktop entry ${entry} is not valid: ${report}")
  endif()
  file_has_line(${entry} "${exec_line}")
  file_contains(${entry} "^MimeType=application/x-zdat;$")
endfunction()

# check_launch(PREFIX): the desktop's launcher, given the entry installed below PREFIX and a
# .zdat file, starts the installed program with that file alone: without a display, it asks
# for an output name on standard error. The launcher returns at once; the output is read to
# its end, when the program has ended.
function(check_launch prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                          ${gio} launch ${prefix}/share/applications/recsheet.desktop "${prefix}/a recording.zdat"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
  if(NOT result EQUAL 0 OR NOT output MATCHES "recsheet: without a display there is no dialog to choose the output")
    message(FATAL_ERROR "the entry below ${prefix} does not start recsheet (${result}): ${output}")
  endif()
endfunction()

# check_databases(PREFIX): .zdat files are of the type, and the entry opens that type.
function(check_databases prefix)
  file_contains(${prefix}/share/mime/globs2 "^[0-9]+:application/x-zdat:\\*\\.zdat$")
  file_contains(${prefix}/share/applications/mimeinfo.cache "^application/x-zdat=recsheet.desktop;$")
endfunction()

# An install into the prefix itself, DESTDIR unset or empty: the entry names the program in a
# command line that the desktop splits into arguments, so a prefix with blanks or shell
# characters is quoted and escaped there.
set(plain ${STAGE}/usr)
set(blank "${STAGE}/my apps")
set(shell "${STAGE}/\$HOME \"q\" `t` it's (1)")
install_converter("${plain}" --unset=DESTDIR)
check_installed("" "${plain}" "Exec=${plain}/bin/recsheet %f")
install_converter("${blank}" DESTDIR=)
check_installed("" "${blank}" "Exec=\"${blank}/bin/recsheet\" %f")
install_converter("${shell}" --unset=DESTDIR)
check_installed("" "${shell}" "Exec=\"${STAGE}/\\\\\$HOME \\\\\"q\\\\\" \\\\`t\\\\` it's (1)/bin/recsheet\" %f")
foreach(prefix "${plain}" "${blank}" "${shell}")
  check_databases("${prefix}")
  check_launch("${prefix}")
endforeach()

# A staged install: the files below the staging folder, the entry naming the program where the
# package will put it, no databases (the package's triggers build them), and the prefix
# itself, whose databases would be rebuilt, untouched.
set(live ${STAGE}/live)
set(staging ${STAGE}/staging)
file(MAKE_DIRECTORY ${live}/share/mime/packages ${live}/share/applications)
install_converter("${live}" DESTDIR=${staging})
check_installed("${staging}" "${live}" "Exec=${live}/bin/recsheet %f")
foreach(database mime/mime.cache mime/globs2 applications/mimeinfo.cache)
  if(EXISTS ${staging}${live}/share/${database})
    message(FATAL_ERROR "a staged install built ${database}")
  endif()
endforeach()
file(GLOB_RECURSE live_files LIST_DIRECTORIES true RELATIVE ${live} ${live}/*)
list(SORT live_files)
if(NOT live_files STREQUAL "share;share/applications;share/mime;share/mime/packages")
  message(FATAL_ERROR "a staged install changed the prefix ${live}: ${live_files}")
endif()

# Staged installs to different prefixes at once, as package builds run side by side: each
# entry names the program of its own prefix. The installs of a round start together.
set(parallel 8)
set(rounds 3)
foreach(round RANGE 1 ${rounds})
  set(script "")
  foreach(i RANGE 1 ${parallel})
    file(REMOVE_RECURSE ${STAGE}/parallel${i})
    string(APPEND script "DESTDIR='${STAGE}/parallel${i}' '${CMAKE_COMMAND}' --install '${BUILD_DIR}' "
                         "--component converter --prefix /opt/prefix${i} >/dev/null || echo 'install ${i} failed' & ")
  endforeach()
  execute_process(COMMAND sh -c "${script} wait" OUTPUT_VARIABLE failures)
  if(failures)
    message(FATAL_ERROR "round ${round}: ${failures}")
  endif()
  foreach(i RANGE 1 ${parallel})
    check_installed("${STAGE}/parallel${i}" /opt/prefix${i} "Exec=/opt/prefix${i}/bin/recsheet %f")
  endforeach()
endforeach()

# No install wrote into the build tree (the manifests that cmake --install itself writes
# apart): a staged install touches nothing outside its stage.
file(GLOB_RECURSE desktop_files ${BUILD_DIR}/*.desktop)
set(written)
foreach(file ${desktop_files})
  string(FIND "${file}" "${STAGE}/" in_stage)
  if(NOT in_stage EQUAL 0)
    list(APPEND written ${file})
  endif()
endforeach()
if(written)
  message(FATAL_ERROR "an install wrote into the build tree: ${written}")
endif()
file(REMOVE_RECURSE ${STAGE})
