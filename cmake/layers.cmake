# Include roots by layer. Each library is compiled against a root of its own that holds its folder and the folders of
# the layers below it (as symbolic links into the source tree), plus its generated headers, and nothing else: an
# include that runs up a layer ("shell/..." from bridge/, "shell/web_view.h" from shell/core/) finds no file and fails
# to compile. tests/layers checks it.
set(BRENVO_LAYERS base config bridge shell_core shell src)
# A layer lives in the folder of its name, except the shell's pure floor, which lies inside the glue's folder.
set(BRENVO_LAYER_FOLDER_shell_core shell/core)

# brenvo_layer(<target> <layer>): <target> sees <layer> and every layer below it.
function(brenvo_layer target layer)
  list(FIND BRENVO_LAYERS ${layer} top)
  if(top EQUAL -1)
    message(FATAL_ERROR "unknown layer ${layer}")
  endif()
  set(visible)
  foreach(index RANGE ${top})
    list(GET BRENVO_LAYERS ${index} below)
    if(DEFINED BRENVO_LAYER_FOLDER_${below})
      list(APPEND visible ${BRENVO_LAYER_FOLDER_${below}})
    else()
      list(APPEND visible ${below})
    endif()
  endforeach()
  brenvo_include_root(${target} ${layer} ${visible})
endfunction()

# brenvo_include_root(<target> <name> <folder>...): a root named <name> with exactly these folders of the source tree.
# A folder inside another one of the list comes with it; one whose parent is not in the list gets its own link.
function(brenvo_include_root target name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root} ${CMAKE_BINARY_DIR}/generated/${name})
  foreach(folder IN LISTS ARGN)
    set(covered FALSE)
    foreach(other IN LISTS ARGN)
      string(FIND "${folder}" "${other}/" at)
      if(at EQUAL 0)
        set(covered TRUE)
      endif()
    endforeach()
    if(NOT covered)
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root} ${CMAKE_BINARY_DIR}/generated/${name})
  else()
    target_include_directories(${target} PUBLIC ${root} ${CMAKE_BINARY_DIR}/generated/${name})
  endif()
  set_property(TARGET ${target} PROPERTY BRENVO_INCLUDE_ROOT ${root})
endfunction()
