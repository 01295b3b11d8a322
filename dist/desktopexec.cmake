# desktop_exec(VAR PATH): PATH as the program of a desktop entry's Exec key.
# A path of plain characters stands as it is; any other is quoted, with the
# characters the quoting rules name escaped, and then the backslashes
# doubled for the string rules the key's value is read by first. A percent
# sign is doubled in both cases (field codes).
function(desktop_exec var path)
  string(REPLACE "%" "%%" value "${path}")
  if(NOT value MATCHES "^[A-Za-z0-9/._+,:@%-]+$")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    string(REPLACE "\\" "\\\\" value "${value}")
    set(value "\"${value}\"")
  endif()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()
