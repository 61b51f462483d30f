# brenvo_page_scripts(<header> <namespace> <layer>): the .js files of the current folder's scripts/ turned into one header
# of constants (embed_text.cmake) in <namespace>, under the build's generated folder. Sets <header> to its path.
function(brenvo_page_scripts header namespace layer)
  set(output ${CMAKE_BINARY_DIR}/generated/${layer}/${layer}_scripts.h)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.js)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUT=${output} -DNAMESPACE=${namespace} "-DINPUTS=${scripts}" -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${scripts} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding the ${layer} page scripts"
    VERBATIM)
  set(${header} ${output} PARENT_SCOPE)
endfunction()
