# Sanitizer builds: BRENVO_SANITIZE is a comma-separated list handed to clang's -fsanitize
# ("address,undefined" for the memory build, "thread" for the race build). Empty: a normal build.
#
#   cmake -S . -B build-asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DBRENVO_SANITIZE=address,undefined -DBRENVO_LOCAL_APP=ON
#
# Every target of the project is instrumented. Undefined behaviour in our code stops the program at the first
# report (-fno-sanitize-recover), so a test sees it as a crash instead of a line that nobody reads.
set(BRENVO_SANITIZE "" CACHE STRING "Sanitizers to build with (clang only), e.g. address,undefined or thread")

if(BRENVO_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRENVO_SANITIZE needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(sanitize_flags -fsanitize=${BRENVO_SANITIZE} -fno-omit-frame-pointer -fno-optimize-sibling-calls -g)
  if(BRENVO_SANITIZE MATCHES "undefined")
    # No vptr check: JavaScriptCore (uninstrumented) releases its shared objects through our binary's copy of the
    # libstdc++ shared_ptr code (the symbols interpose), and the check, which does not know the library's types,
    # stops every page-script test with a false "member call ... does not point to an object of type".
    list(APPEND sanitize_flags -fno-sanitize-recover=undefined -fno-sanitize=vptr)
  endif()
  add_compile_options(${sanitize_flags})
  add_link_options(-fsanitize=${BRENVO_SANITIZE})

  # The runtime options (suppression files, halt on error) are compiled into every executable, so the program
  # behaves the same however it is started: by ctest, by the end-to-end harness or by hand. Options in the
  # environment (ASAN_OPTIONS and the like) are read after these and win.
  set(BRENVO_SANITIZER_DIR ${PROJECT_SOURCE_DIR}/tests/sanitizers)
  add_library(sanitizer_defaults OBJECT ${BRENVO_SANITIZER_DIR}/default_options.cpp)
  target_compile_definitions(sanitizer_defaults PRIVATE
    BRENVO_SANITIZER_DIR="${BRENVO_SANITIZER_DIR}" BRENVO_SANITIZE="${BRENVO_SANITIZE}")
  message(STATUS "Sanitizers: ${BRENVO_SANITIZE}")
endif()

# Puts the default runtime options into every executable below dir. They must be object files of the executable
# itself: the runtime carries weak defaults, so nothing would pull them out of a static library.
function(brenvo_sanitize_executables dir)
  if(NOT BRENVO_SANITIZE)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:sanitizer_defaults>)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    brenvo_sanitize_executables(${subdir})
  endforeach()
endfunction()
