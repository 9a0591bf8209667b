# SPDX-License-Identifier: GPL-3.0-or-later
# Installing and packaging: the program and its converter share one program folder, because the
# program finds avf.dll beside its own executable; a link on the PATH, the desktop entry, the icon
# and the AppStream description go where the desktop looks for them.
include(GNUInstallDirs)

set(DREVOLK_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/drevolk")
set(DREVOLK_METAINFO_ID "org.drevolk.drevolk")
set(DREVOLK_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/drevolk")
# The day this version was released: the AppStream description and the manual page carry it.
set(DREVOLK_RELEASE_DATE 2026-12-17)

install(TARGETS drevolk avf_dll RUNTIME DESTINATION "${DREVOLK_PROGRAM_DIR}")
# avf.dll loads its checking module from beside itself.
install(TARGETS avf_check LIBRARY DESTINATION "${DREVOLK_PROGRAM_DIR}")

# Tells the program beside it that it was installed, so it keeps its users' files in their own
# music folders and never writes into its program folder; a copy without it is a portable one.
set(installed_marker "${CMAKE_BINARY_DIR}/install-marker/installed")
file(WRITE "${installed_marker}" "Drevolk was installed here: its downloads go to each user's music folder.\n")
install(FILES "${installed_marker}" DESTINATION "${DREVOLK_PROGRAM_DIR}")

# A relative link, so the installed tree works wherever it is unpacked (a DESTDIR, a package).
file(RELATIVE_PATH program_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${DREVOLK_PROGRAM_DIR}/drevolk")
set(command_link "${CMAKE_BINARY_DIR}/install-link/drevolk")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/install-link")
file(CREATE_LINK "${program_from_bin}" "${command_link}" SYMBOLIC)
install(PROGRAMS "${command_link}" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${PROJECT_SOURCE_DIR}/resources/drevolk.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/resources/drevolk.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
configure_file("${PROJECT_SOURCE_DIR}/resources/drevolk.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/${DREVOLK_METAINFO_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/${DREVOLK_METAINFO_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The manual page, the licence and the changelog. The page and the changelog are compressed as
# Debian ships them: as tightly as gzip can, without a name or time stamp, so the same sources
# always make the same files; made when CMake configures, so packaging needs no build target
# besides the programs.
set(DREVOLK_MAN_PAGE "${CMAKE_BINARY_DIR}/packaging/drevolk.1")
configure_file("${PROJECT_SOURCE_DIR}/resources/drevolk.1.in" "${DREVOLK_MAN_PAGE}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog" "${CMAKE_BINARY_DIR}/packaging/changelog"
               COPYONLY)
foreach(plain IN ITEMS "${DREVOLK_MAN_PAGE}" "${CMAKE_BINARY_DIR}/packaging/changelog")
    execute_process(COMMAND gzip -9 --no-name --stdout "${plain}" OUTPUT_FILE "${plain}.gz"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES "${DREVOLK_MAN_PAGE}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
              "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "${DREVOLK_DOC_DIR}")

set(CPACK_PACKAGE_NAME drevolk)
set(CPACK_PACKAGE_VENDOR Drevolk)
set(CPACK_PACKAGE_CONTACT "Drevolk developers <developers@drevolk.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a video site's watch page into an MP3 file")
# The extended description, its lines already short enough for a terminal. Read here rather than
# named as a description file, which CPack would escape as XML.
file(READ "${PROJECT_SOURCE_DIR}/packaging/description" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/description")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.drevolk.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries, with the versions the binaries need, come from dpkg-shlibdeps; the xcb platform
# plugin comes with libqt6gui6 and the SVG plugins with libqt6svg6, which the binaries link.
# The converter runs ffmpeg; the skin's comic face is Comic Neue where its original is missing.
# The Wayland platform plugin is a package of its own: without it a Wayland session runs the
# window through XWayland, with a warning on every start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-comic-neue, qt6-wayland")
include(CPack)
