# The Debian package of the program, built by `cpack` from an installed tree. Included from
# the top-level CMakeLists.txt once every install rule is known.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vendrel)
# All four parts: CPack would otherwise drop the last one.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vendrel developers")
set(CPACK_PACKAGE_CONTACT "${VENDREL_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VENDREL_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for PostgreSQL EXPLAIN plans")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the install creates get the usual modes whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VENDREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the binary links come from dpkg-shlibdeps (Qt, libsimdjson14 for JSON
# plans, libfyaml0 and libexpat1 for YAML and XML ones). Qt loads the rest at run time:
# the X11 platform plugin, the Japanese and Latin fonts the windows ask for and the
# toolkit's own Japanese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, fonts-noto-core, qt6-translations-l10n")

include(CPack)
