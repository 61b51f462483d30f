# Debian's hardening flags, as dpkg-buildflags gives them with hardening=+all, for the program, its launcher and the
# tests alike: stack protector, fortified C library calls, format checks, PIE, and a read-only relocation table bound
# at start (relro, now); with the stack-clash protection that later Debian releases add to them. (Their control-flow
# protection is left out: Debian 12's C library start files carry no mark of it, so no program linked here gets it.)
# The sanitizer builds go without: their runtimes bring checks of their own.
option(BRENVO_HARDENING "Build with Debian's hardening flags" ON)
if(BRENVO_HARDENING AND NOT BRENVO_SANITIZE)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  # The fortified calls need the optimiser: a Debug build goes without them.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
