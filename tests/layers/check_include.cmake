# Compiles a one-line probe that includes HEADER with the include directories INCLUDES ("|"-separated) and checks
# the outcome: VISIBLE must compile, HIDDEN must fail because the header is not found (any other failure is a
# broken check, not a hidden header).
string(REPLACE "|" ";" includes "${INCLUDES}")
set(flags)
foreach(directory IN LISTS includes)
  list(APPEND flags "-I${directory}")
endforeach()
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${WORK}/probe.cpp
  RESULT_VARIABLE status ERROR_VARIABLE errors WORKING_DIRECTORY ${WORK})
if(EXPECT STREQUAL "VISIBLE")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be visible here:\n${errors}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "${HEADER} compiled, but it belongs to a higher layer")
elseif(NOT errors MATCHES "${HEADER}.*(No such file|not found)")
  message(FATAL_ERROR "the probe failed for another reason than a hidden header:\n${errors}")
endif()
