# Warnings for the project's own targets only; third-party headers come in as system includes.
function(kvel3_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor)
  if(KVEL3_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
