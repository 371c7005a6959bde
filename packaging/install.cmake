# What `cmake --install` puts where, and the packages cpack makes of it:
# component "programs" (quorlin, d88info, their manual pages) and component
# "development" (the reader as a static library, its headers, a CMake
# package and a pkg-config file).

include(CMakePackageConfigHelpers)

# On Windows: cpack -G ZIP packs the two programs with the README and the
# licence, nothing else.
if(WIN32)
  install(TARGETS quorlin d88info RUNTIME DESTINATION . COMPONENT programs)
  install(FILES README.md LICENSE DESTINATION . COMPONENT programs)
  set(CPACK_PACKAGE_NAME quorlin)
  set(CPACK_PACKAGE_FILE_NAME quorlin-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

set(QUORLIN_DEBIAN_RELEASE 1)
set(QUORLIN_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)

# Manual pages and the Debian changelog go out gzipped, as Debian wants
# them: -n keeps the name and time out of the archive, so builds agree.
configure_file(packaging/changelog.Debian.in ${QUORLIN_PACKAGING_DIR}/changelog.Debian @ONLY)
set(quorlin_gzipped)
foreach(source ${QUORLIN_MAN_PAGES} ${QUORLIN_PACKAGING_DIR}/changelog.Debian)
  get_filename_component(name ${source} NAME)
  set(gzipped ${QUORLIN_PACKAGING_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND gzip -9 -n -c ${source} > ${gzipped}
                     DEPENDS ${source}
                     WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                     COMMENT "Compressing ${name}")
  list(APPEND quorlin_gzipped ${gzipped})
endforeach()
add_custom_target(quorlin_compressed_docs ALL DEPENDS ${quorlin_gzipped})

# --- programs ---
install(TARGETS quorlin d88info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${QUORLIN_PACKAGING_DIR}/quorlin.1.gz ${QUORLIN_PACKAGING_DIR}/d88info.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
# What only a Debian package holds (EXCLUDE_FROM_ALL: cpack installs each
# component by name, a plain `cmake --install` leaves these out).
install(FILES packaging/copyright ${QUORLIN_PACKAGING_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorlin
        COMPONENT programs EXCLUDE_FROM_ALL)

# --- development ---
# One archive, libquorlin-d88.a (the reader and the platform code beneath
# it), and the reader's public headers: nothing of the programs.
install(TARGETS d88 EXPORT quorlinTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES d88/d88_image.h d88/sector_marks.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorlin COMPONENT development)
set(QUORLIN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quorlin)
install(EXPORT quorlinTargets NAMESPACE quorlin:: DESTINATION ${QUORLIN_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(packaging/quorlinConfig.cmake.in
                              ${QUORLIN_PACKAGING_DIR}/quorlinConfig.cmake
                              INSTALL_DESTINATION ${QUORLIN_CMAKE_DIR})
# Before 1.0 a minor version may change the reader's interface.
write_basic_package_version_file(${QUORLIN_PACKAGING_DIR}/quorlinConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${QUORLIN_PACKAGING_DIR}/quorlinConfig.cmake
              ${QUORLIN_PACKAGING_DIR}/quorlinConfigVersion.cmake
        DESTINATION ${QUORLIN_CMAKE_DIR} COMPONENT development)
# The pkg-config file is written when it is installed, with plain absolute
# paths under the prefix of that install (`cmake --install --prefix DIR`,
# or cpack's /usr); a system include directory gets no -I.
install(CODE "
  set(QUORLIN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(QUORLIN_PC_INCLUDEDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}\")
  set(QUORLIN_PC_LIBDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
  set(QUORLIN_PC_CFLAGS \" -I\${QUORLIN_PC_INCLUDEDIR}\")
  if(QUORLIN_PC_INCLUDEDIR STREQUAL \"/usr/include\")
    set(QUORLIN_PC_CFLAGS \"\")
  endif()
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/quorlin.pc.in\"
                 \"\$ENV{DESTDIR}\${QUORLIN_PC_LIBDIR}/pkgconfig/quorlin.pc\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${QUORLIN_PC_LIBDIR}/pkgconfig/quorlin.pc\")
" COMPONENT development)
install(FILES packaging/copyright ${QUORLIN_PACKAGING_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorlin-dev
        COMPONENT development EXCLUDE_FROM_ALL)

# --- cpack -G DEB: quorlin and quorlin-dev ---
set(CPACK_PACKAGE_NAME quorlin)
set(CPACK_PACKAGE_VENDOR "the quorlin authors")
set(CPACK_PACKAGE_CONTACT "${QUORLIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUORLIN_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME quorlin)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "extract data from D88 floppy disk images
quorlin takes the first disk image in a D88 file, reads 24 fixed runs of
256-byte sectors and writes each run as a raw file into the current
directory: DEMO, VOICE and the music blocks MUS00 to MUS21. A damaged image
is cut as far as it goes, and every shortfall is reported. Existing files
are replaced only once the new one is complete; links, directories, devices
and the image itself are never written.
.
d88info shows what a D88 file holds: its images, the sector IDs of every
track of the first image with notes on anything odd, and a dry run of what
quorlin would find for each of its outputs.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME quorlin-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "reader of D88 floppy disk images (static library)
D88Image is a small C++17 class that finds the disk images in a D88 file,
makes one current and reads its sectors by ID (C, H, R, N), singly or as
runs that step from track to track, and lists a track's sector IDs. It
never reads outside the file, reports every failure as a result and throws
no exceptions.
.
This package holds the static library, its headers under quorlin/, a CMake
package (find_package(quorlin), target quorlin::d88) and a pkg-config file.")

include(CPack)
