# What a package holds besides the programs: the manual pages, the guide, the licences
# and the Debian changelog, and the settings for `cpack -G DEB`.
set(doc_build ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${doc_build}/copyright
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${doc_build}/copyright
          -P ${CMAKE_SOURCE_DIR}/cmake/copyright.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/copyright.cmake ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/tools/fontgen/LICENSE-misc-fixed.txt
          ${CMAKE_SOURCE_DIR}/tools/fontgen/LICENSE-Terminus.txt
          ${CMAKE_SOURCE_DIR}/tools/fontgen/LICENSE-mplus.txt)

# Debian wants manual pages and changelogs compressed, and -n keeps the result the same
# from one build to the next.
set(compressed ${doc_build}/copyright)
foreach(source docs/w16.1 docs/vexlo.3 packaging/changelog)
  get_filename_component(name ${source} NAME)
  if(name STREQUAL "changelog")
    set(name changelog.Debian)
  endif()
  add_custom_command(OUTPUT ${doc_build}/${name}.gz
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${doc_build}/${name}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/${source})
  list(APPEND compressed ${doc_build}/${name}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${compressed})

install(FILES ${doc_build}/w16.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc_build}/vexlo.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES ${doc_build}/copyright ${doc_build}/changelog.Debian.gz docs/writing-programs.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME w16)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "w16 maintainers <w16@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Windows 3.0 programs on Linux, and the VEXLO console library")
set(CPACK_PACKAGE_DESCRIPTION "w16 runs 16-bit Windows 3.0 programs, built as w16 modules, in a session that
is headless or shown in an X11 window, and can drive them with input scripts
and print what the screen shows as text. It comes with the programs ostrid,
tamble2, tamble3 and VORMIC and the examples vcat and vecho.

VEXLO, the console-window library, is included with its header, pkg-config
and CMake package files, for building console programs of one's own.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/w16")
# Dependencies come from the libraries the binaries need; the platform library is the
# package's own, in a private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# The debug information goes into a w16-dbgsym package, and out of the binaries.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_GENERATOR DEB)
include(CPack)
