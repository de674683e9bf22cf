# Reading a text file line by line and wrapping words into lines, for the files made from the docs.

# paramlab_read_lines(file out): the file's lines as a list, empty lines included. A semicolon or a
# bracket in a line would split or join the list's items: each stands as a mark in the items, and
# paramlab_line(item out) gives the line back.
function(paramlab_read_lines file out)
  file(READ "${file}" text)
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REGEX REPLACE "\r?\n$" "" text "${text}")
  string(REGEX REPLACE "\r?\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(paramlab_line item out)
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE "${semicolon}" ";" item "${item}")
  string(REPLACE "${open}" "[" item "${item}")
  string(REPLACE "${close}" "]" item "${item}")
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

# paramlab_wrap(text width first rest out): the text's words as lines of at most width columns,
# the first line led by first and the others by rest (a word longer than a line stands alone).
# Each line ends with a newline. Semicolons and brackets are kept out of the list of words and put
# back after.
function(paramlab_wrap text width first rest out)
  string(ASCII 4 mark)
  string(ASCII 5 open)
  string(ASCII 6 close)
  string(REPLACE ";" "${mark}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(STRIP "${text}" text)
  string(REGEX REPLACE "[ \t\n]+" ";" words "${text}")
  set(lines "")
  set(line "${first}")
  set(empty TRUE)  # nothing but the lead on the line yet
  foreach(word IN LISTS words)
    if(empty)
      set(candidate "${line}${word}")
    else()
      set(candidate "${line} ${word}")
    endif()
    string(LENGTH "${candidate}" length)
    if(length GREATER width AND NOT empty)
      string(APPEND lines "${line}\n")
      set(candidate "${rest}${word}")
    endif()
    set(line "${candidate}")
    set(empty FALSE)
  endforeach()
  string(APPEND lines "${line}\n")
  string(REPLACE "${mark}" ";" lines "${lines}")
  string(REPLACE "${open}" "[" lines "${lines}")
  string(REPLACE "${close}" "]" lines "${lines}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
