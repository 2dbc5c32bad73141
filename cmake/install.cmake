# Installing the program like a Debian one: the program in bin/, its manual page in
# share/man/man1/, and with KALVINOR_DEB_LAYOUT (scripts/make-package.sh sets it) the manual page
# compressed and the package's copyright and changelog in share/doc/kalvinor/, as Debian's
# policy has them. CPack builds the .deb from these rules.
include(GNUInstallDirs)

option(KALVINOR_DEB_LAYOUT "Install as the Debian package lays files out" OFF)

install(TARGETS kalvinor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(manual ${CMAKE_SOURCE_DIR}/packaging/kalvinor.1)
if(KALVINOR_DEB_LAYOUT)
  find_program(GZIP gzip REQUIRED)
  # -n leaves the time out, so the same sources give the same package.
  set(packaged ${CMAKE_BINARY_DIR}/packaging)
  add_custom_command(OUTPUT ${packaged}/kalvinor.1.gz ${packaged}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaged}
    COMMAND ${GZIP} -9nc ${manual} > ${packaged}/kalvinor.1.gz
    COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${packaged}/changelog.gz
    DEPENDS ${manual} ${CMAKE_SOURCE_DIR}/packaging/changelog)
  add_custom_target(packaged_docs ALL DEPENDS ${packaged}/kalvinor.1.gz ${packaged}/changelog.gz)
  install(FILES ${packaged}/kalvinor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${packaged}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME kalvinor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kalvinor maintainers <maintainers@users.noreply.c-seed-a879023c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test program of an old PC system's screen and system facilities")
# The synopsis above, then this; CPack indents the lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "An interactive, menu-driven program that draws a PC text screen on the
terminal and tests, one key at a time, the text-screen facility (windows,
colours, cursor, keyboard, speaker, pauses) and the operating-system facility
(clock, flags, environment, file names, directory search, file stamps and
attributes, running programs, interrupt vectors) of an old PC operating
system, as its own platform layer brings them to Linux.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The run-time libraries that the program links, found by dpkg-shlibdeps; the sound server's
# client library is loaded only when it is there, so it is a recommendation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0")
# The packaged program is stripped; scripts/make-package.sh keeps its debug information apart,
# in the kalvinor-dbgsym package.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
include(CPack)
