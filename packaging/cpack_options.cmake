# Read by cpack for every package it makes. Each Debian package's
# description starts with a summary line of its own, so the project's
# summary must not be put in front of it.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
