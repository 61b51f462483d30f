# Fails on any quoted include that climbs out of its file's folder ("../"). A quoted include is looked up in the
# including file's own folder before the include root, so "../" reaches a folder that the root hides.
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${SOURCE}
  ${SOURCE}/*.h ${SOURCE}/*.hpp ${SOURCE}/*.c ${SOURCE}/*.cc ${SOURCE}/*.cpp)
set(found "")
foreach(path IN LISTS sources)
  if(path MATCHES "^build" OR path MATCHES "^\\.")
    continue()
  endif()
  file(STRINGS ${SOURCE}/${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
  foreach(line IN LISTS lines)
    string(APPEND found "${path}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their folder; name the header from the include root instead:\n${found}")
endif()
