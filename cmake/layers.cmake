# Include roots by layer. Each library is compiled against a root of its own that holds its folder and the folders of
# the layers below it (as symbolic links into the source tree), plus its generated headers, and nothing else: an
# include that runs up a layer ("shell/..." from bridge/) finds no file and fails to compile. tests/layers checks it.
set(BRENVO_LAYERS base config bridge shell src)

# brenvo_layer(<target> <layer>): <target> sees <layer> and every layer below it.
function(brenvo_layer target layer)
  list(FIND BRENVO_LAYERS ${layer} top)
  if(top EQUAL -1)
    message(FATAL_ERROR "unknown layer ${layer}")
  endif()
  set(visible)
  foreach(index RANGE ${top})
    list(GET BRENVO_LAYERS ${index} folder)
    list(APPEND visible ${folder})
  endforeach()
  brenvo_include_root(${target} ${layer} ${visible})
endfunction()

# brenvo_include_root(<target> <name> <folder>...): a root named <name> with exactly these top-level folders.
function(brenvo_include_root target name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root} ${CMAKE_BINARY_DIR}/generated/${name})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root} ${CMAKE_BINARY_DIR}/generated/${name})
  else()
    target_include_directories(${target} PUBLIC ${root} ${CMAKE_BINARY_DIR}/generated/${name})
  endif()
  set_property(TARGET ${target} PROPERTY BRENVO_INCLUDE_ROOT ${root})
endfunction()
