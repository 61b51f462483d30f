# Turns text files into one header of std::string_view constants.
# -DOUT=<header> -DNAMESPACE=<ns> -DINPUTS=<file;file...>; each constant is named after the file's stem.
# The file's final newline is left out, so that a one-line template is exactly the text it spells.
set(content "// Generated from the script sources; do not edit.\n#pragma once\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
foreach(input IN LISTS INPUTS)
  get_filename_component(stem "${input}" NAME_WE)
  file(READ "${input}" text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(FIND "${text}" ")js\"" bad)
  if(NOT bad EQUAL -1)
    message(FATAL_ERROR "${input} contains the raw-string terminator )js\"")
  endif()
  string(APPEND content "inline constexpr std::string_view ${stem} = R\"js(${text})js\";\n")
endforeach()
string(APPEND content "} // namespace ${NAMESPACE}\n")
file(WRITE "${OUT}.tmp" "${content}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
