# Warnings for the project's own targets only; third-party headers come in as system includes.
function(kvel3_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor)
  # clang (the fuzz build) spells the local-shadowing warning differently.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  else()
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
  endif()
  if(KVEL3_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
