# Test builds: -DBRENVO_LOCAL_APP=ON sets BRENVO_APP_URL to http://127.0.0.1:<port>/, where the tests serve the app.
# The port is chosen when the build is configured, a free one, and kept by later configures while it stays free:
# builds and clones side by side on one machine each get their own, and a service that takes a port later only
# moves the build to another. Everything that needs the port reads it from BRENVO_APP_URL in the build's cache.
option(BRENVO_LOCAL_APP "Point BRENVO_APP_URL at a free port of 127.0.0.1, where the tests serve the app" OFF)

# brenvo_local_app_port(<variable> <url>): the port when the URL is the local test server's, http://127.0.0.1:<port>/,
# else empty. The one place that says what a local app URL is.
function(brenvo_local_app_port variable url)
  set(port "")
  if(url MATCHES "^http://127\\.0\\.0\\.1:([0-9]+)/$")
    set(port ${CMAKE_MATCH_1})
  endif()
  set(${variable} "${port}" PARENT_SCOPE)
endfunction()

if(BRENVO_LOCAL_APP)
  find_program(BRENVO_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  brenvo_local_app_port(kept_port "${BRENVO_APP_URL}")
  execute_process(COMMAND ${BRENVO_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/free_port.py ${kept_port}
    OUTPUT_VARIABLE port OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT port MATCHES "^[0-9]+$")
    message(FATAL_ERROR "BRENVO_LOCAL_APP: no free port found on 127.0.0.1")
  endif()
  if(NOT port STREQUAL kept_port)
    message(STATUS "Test build: hosted URL http://127.0.0.1:${port}/")
  endif()
  set_property(CACHE BRENVO_APP_URL PROPERTY VALUE "http://127.0.0.1:${port}/")
endif()

# BRENVO_APP_IS_LOCAL: whether the hosted URL is the local test server (given with -DBRENVO_LOCAL_APP=ON, or by hand),
# where the end-to-end tests, the smoke and the benchmarks serve the app.
brenvo_local_app_port(BRENVO_LOCAL_APP_PORT "${BRENVO_APP_URL}")
if(BRENVO_LOCAL_APP_PORT)
  set(BRENVO_APP_IS_LOCAL TRUE)
else()
  set(BRENVO_APP_IS_LOCAL FALSE)
endif()
