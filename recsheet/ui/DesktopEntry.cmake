# Values of a desktop entry (the freedesktop.org desktop entry format), for install scripts
# that write an entry naming an installed program by its path.

# desktop_string(OUT TEXT): TEXT as a value of type string, where a backslash and the control
# characters that a line may not hold are written as escapes.
function(desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# desktop_exec_argument(OUT TEXT): TEXT as one argument of an Exec value. A "%" is doubled, as
# it would begin a field code. An argument holding a reserved character (a blank, a quote, a
# shell character) goes in double quotes, inside which '"', '`', '$' and '\' take a backslash.
# The command line is a string value, so its backslashes are then escaped once more: a '$' in
# a quoted argument is written '\\$' and a '\' is written '\\\\'.
function(desktop_exec_argument out text)
  string(REPLACE "%" "%%" text "${text}")
  if(text MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" text "${text}")
    set(text "\"${text}\"")
  endif()
  desktop_string(text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
