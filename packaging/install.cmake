# What `cmake --install` puts where: component "programs" (quorlin, d88info,
# their manual pages) and component "development" (the reader as a static
# library, its headers, a CMake package and a pkg-config file). The Debian
# packages are made of it by debian/; cpack makes only the Windows zip.

include(CMakePackageConfigHelpers)

# On Windows: cpack -G ZIP packs the two programs with the READMEs (English
# and Japanese) and the licence, nothing else.
if(WIN32)
  install(TARGETS quorlin d88info RUNTIME DESTINATION . COMPONENT programs)
  install(FILES README.md README.ja.md LICENSE DESTINATION . COMPONENT programs)
  set(CPACK_PACKAGE_NAME quorlin)
  set(CPACK_PACKAGE_FILE_NAME quorlin-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

set(QUORLIN_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)

# Manual pages go out gzipped, as Debian wants them: -n keeps the name and
# time out of the archive, so builds agree.
set(quorlin_gzipped)
foreach(source ${QUORLIN_MAN_PAGES})
  get_filename_component(name ${source} NAME)
  set(gzipped ${QUORLIN_PACKAGING_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND gzip -9 -n -c ${source} > ${gzipped}
                     DEPENDS ${source}
                     WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                     COMMENT "Compressing ${name}")
  list(APPEND quorlin_gzipped ${gzipped})
endforeach()
foreach(source ${QUORLIN_JAPANESE_MAN_PAGES})
  get_filename_component(name ${source} NAME)
  set(gzipped ${QUORLIN_PACKAGING_DIR}/ja/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORLIN_PACKAGING_DIR}/ja
                     COMMAND gzip -9 -n -c ${source} > ${gzipped}
                     DEPENDS ${source}
                     WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                     COMMENT "Compressing the Japanese ${name}")
  list(APPEND quorlin_gzipped ${gzipped})
endforeach()
add_custom_target(quorlin_compressed_docs ALL DEPENDS ${quorlin_gzipped})

# --- programs ---
install(TARGETS quorlin d88info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${QUORLIN_PACKAGING_DIR}/quorlin.1.gz ${QUORLIN_PACKAGING_DIR}/d88info.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
install(FILES ${QUORLIN_PACKAGING_DIR}/ja/quorlin.1.gz ${QUORLIN_PACKAGING_DIR}/ja/d88info.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT programs)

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
