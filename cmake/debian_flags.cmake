# With KALVINOR_DEBIAN_FLAGS the program is built as a Debian package is: the compiler and linker
# flags of dpkg-buildflags with every hardening feature (a stack protector, _FORTIFY_SOURCE,
# read-only relocations bound at start), and the source folder mapped to "." in the debug
# information and in __FILE__, so that two builds in two folders give the same bytes. Stack clash
# protection and control-flow protection, which newer dpkg-buildflags add to the hardening set,
# are added where it lacks them. Where dpkg-buildflags is missing only the mapping is added.
option(KALVINOR_DEBIAN_FLAGS "Build with Debian's hardening flags (dpkg-buildflags)" OFF)

if(KALVINOR_DEBIAN_FLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  set(prefix_map "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
  set(debian_cxx_flags ${prefix_map})
  set(debian_link_flags "")
  if(DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${DPKG_BUILDFLAGS} --get ${kind}
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                      OUTPUT_VARIABLE flags_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    # dpkg-buildflags maps the folder that it runs in, the source folder, as above.
    string(REPLACE "${prefix_map}" "" flags_CXXFLAGS "${flags_CXXFLAGS}")
    foreach(flag -fstack-clash-protection -fcf-protection)
      if(NOT flags_CXXFLAGS MATCHES "${flag}")
        string(APPEND flags_CXXFLAGS " ${flag}")
      endif()
    endforeach()
    string(JOIN " " debian_cxx_flags ${flags_CPPFLAGS} ${flags_CXXFLAGS} ${prefix_map})
    set(debian_link_flags ${flags_LDFLAGS})
  endif()
  string(APPEND CMAKE_CXX_FLAGS " ${debian_cxx_flags}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_link_flags}")
endif()
