# Installation: the two programs (their install() is beside their targets), the desktop entry, the
# icon, the recording types, the AppStream metadata, the manual pages, bash completion for velinta-cli,
# the copyright, the changelog and lintian's overrides. The developer tools in tools/ are not installed.
#
# `cpack -G DEB` (scripts/package.sh) makes velinta_<version>-<release>_<arch>.deb. Its dependencies
# come from dpkg-shlibdeps; the desktop, icon and MIME caches are refreshed by the triggers of the
# packages that own them, so no maintainer scripts are needed.
include(GNUInstallDirs)
set(VELINTA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/velinta)

# The Debian revision makes this a non-native package, whose changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
string(TIMESTAMP VELINTA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

# Compressed as Debian does it: at most, and without the file's name or time in the gzip header.
set(velinta_gzipped)
function(velinta_gzip source name)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${source} ${out}
    DEPENDS ${source} VERBATIM)
  set(velinta_gzipped ${velinta_gzipped} ${out} PARENT_SCOPE)
endfunction()
velinta_gzip(${CMAKE_BINARY_DIR}/packaging/changelog changelog.Debian)
velinta_gzip(${CMAKE_SOURCE_DIR}/packaging/velinta-cli.1 velinta-cli.1)
if(TARGET velinta)
  velinta_gzip(${CMAKE_SOURCE_DIR}/packaging/velinta.1 velinta.1)
endif()
# Part of the default build: cpack under Ninja installs what is built and builds nothing.
add_custom_target(velinta_packaging_files ALL DEPENDS ${velinta_gzipped})

install(FILES ${CMAKE_BINARY_DIR}/packaging/velinta-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/velinta-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velinta-cli)
if(TARGET velinta)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/velinta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/velinta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/velinta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES packaging/org.example.velinta.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(FILES packaging/velinta.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${VELINTA_DOC_DIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velinta)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velinta developers <velinta@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer for KVR, UVK and JEX measuring-instrument recordings")
set(CPACK_PACKAGE_DESCRIPTION "\
Velinta downloads recordings from the KVR data logger and the UVK instrument
over a serial port, shows them and JEX recordings as time charts, and exports
them as CSV. The command-line companion velinta-cli is included.
Просмотр записей измерительных приборов КВР, УВК и JEX.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/velinta)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/CPackStripNotes.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and messages in Russian, which the window loads when they are there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# Folders as Debian wants them whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The time of every file in the package: see cmake/CPackSourceDate.cmake.
set(CPACK_VELINTA_SOURCE_DATE_EPOCH ${VELINTA_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/CPackSourceDate.cmake)
include(CPack)
