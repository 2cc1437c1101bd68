# What `cmake --install` puts under the prefix:
#   bin/                          the programs
#   share/man/man1/               their manual pages (gzip-compressed when gzip is there)
#   share/doc/d88tools/           README.md (and docs/, its picture), LICENSE and CHANGELOG.md,
#                                 LICENSE.OpenSSL and LICENSE.zlib
#   lib/libd88reader.a            the container reader
#   include/d88_reader.h          its public header, and track_layout.h, the fixed geometry
#   lib/cmake/d88tools/           CMake package: find_package(d88tools) gives d88::reader
#   lib/pkgconfig/d88reader.pc    pkg-config file of the reader
# Tests, the example generator and the programs' internal libraries stay out.
include(CMakePackageConfigHelpers)

set(D88_PROGRAMS sectorcut dirpull)
if(TARGET d88info)
  list(APPEND D88_PROGRAMS d88info)
endif()
if(TARGET d88merge)
  list(APPEND D88_PROGRAMS d88merge)
endif()

install(TARGETS ${D88_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, written from their templates in man/ with the project's
# version into BUILD/man/, where `man -l` reads them. Debian wants them
# compressed with gzip -9n (no name, no time stamp, so the package is
# reproducible); man reads either form.
find_program(D88_GZIP gzip)
set(d88_man_pages)
foreach(program IN LISTS D88_PROGRAMS)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${page} @ONLY)
  if(D88_GZIP)
    set(copy ${PROJECT_BINARY_DIR}/man/gz/${program}.1)
    set(packed ${copy}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
      COMMAND ${D88_GZIP} -9nf ${copy}
      DEPENDS ${page} VERBATIM)
    list(APPEND d88_man_pages ${packed})
  else()
    list(APPEND d88_man_pages ${page})
  endif()
endforeach()
if(D88_GZIP)
  add_custom_target(man_pages ALL DEPENDS ${d88_man_pages})
endif()
install(FILES ${d88_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The picture that the README shows, where its link finds it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/d88info-map.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# d88_licence_notice(NAME INTRO FILE...): writes BUILD/LICENSE.NAME, INTRO
# followed by the texts of the files, one after another, and installs it
# beside the programs' documents; without one of the files, a warning that
# the install carries no such notice.
function(d88_licence_notice name intro)
  set(text "${intro}\n")
  set(separator "")
  foreach(file IN LISTS ARGN)
    if(NOT file)
      message(WARNING "a licence text for LICENSE.${name} is missing (${file}): the install carries no "
                      "LICENSE.${name}")
      return()
    endif()
    file(READ ${file} part)
    string(APPEND text "${separator}\n${part}")
    set(separator "-------------------------------------------------------------------------------\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/LICENSE.${name} "${text}")
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.${name} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endfunction()

# The programs carry OpenSSL's SHA-256 code, linked in statically
# (platform/CMakeLists.txt), everywhere but on Windows: its copyright and
# licence go with them, as the system's OpenSSL package states them, and the
# Apache License 2.0 that they name.
if(NOT WIN32)
  find_file(D88_OPENSSL_COPYRIGHT copyright PATHS /usr/share/doc/libssl-dev /usr/share/doc/libssl3
    NO_DEFAULT_PATH)
  find_file(D88_APACHE_LICENSE Apache-2.0 PATHS /usr/share/common-licenses NO_DEFAULT_PATH)
  d88_licence_notice(OpenSSL
"sectorcut, dirpull and d88info compute SHA-256 with code of OpenSSL's libcrypto,
linked into them (and into d88merge, which shares d88info's survey). OpenSSL's copyright and licence, as Debian's OpenSSL package
states them, and the Apache License 2.0 follow."
    ${D88_OPENSSL_COPYRIGHT} ${D88_APACHE_LICENSE})
endif()

# d88info carries zlib, linked in statically (d88info/pages/CMakeLists.txt), in
# both builds: zlib's copyright and licence go with it, as the system's zlib
# package states them (written into the build folder for the Windows
# release too, which takes it from there).
if(TARGET d88info)
  if(WIN32)
    set(d88_zlib_docs /usr/share/doc/libz-mingw-w64-dev)
  else()
    set(d88_zlib_docs /usr/share/doc/zlib1g-dev /usr/share/doc/zlib1g)
  endif()
  find_file(D88_ZLIB_COPYRIGHT copyright PATHS ${d88_zlib_docs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  d88_licence_notice(zlib
"d88info packs the JSON documents of its page with zlib, linked into it.
zlib's copyright and licence, as Debian's zlib package states them, follow."
    ${D88_ZLIB_COPYRIGHT})
endif()

# The reader library. Position-independent, so that it can also be linked into
# another project's shared library.
set_target_properties(d88reader PROPERTIES
  EXPORT_NAME reader
  POSITION_INDEPENDENT_CODE ON)
install(TARGETS d88reader EXPORT d88toolsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/d88/d88_reader.h ${PROJECT_SOURCE_DIR}/d88/track_layout.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# CMake package: find_package(d88tools VERSION) then target_link_libraries(... d88::reader).
set(D88_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/d88tools)
install(EXPORT d88toolsTargets NAMESPACE d88:: FILE d88toolsTargets.cmake DESTINATION ${D88_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/d88toolsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/d88toolsConfig.cmake INSTALL_DESTINATION ${D88_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/d88toolsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/d88toolsConfig.cmake ${PROJECT_BINARY_DIR}/d88toolsConfigVersion.cmake
  DESTINATION ${D88_CMAKE_DIR})

# pkg-config file. Its prefix is found from where the file lies, so the same
# file serves every install prefix (cmake --install --prefix, the package).
set(d88_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH D88_PC_TO_PREFIX /prefix/${d88_pc_dir} /prefix)
string(REGEX REPLACE "/$" "" D88_PC_TO_PREFIX "${D88_PC_TO_PREFIX}")
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(D88_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(D88_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/d88reader.pc.in ${PROJECT_BINARY_DIR}/d88reader.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/d88reader.pc DESTINATION ${d88_pc_dir})
