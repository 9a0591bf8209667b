# Installing and packaging: the program and its converter share one program folder, because the
# program finds avf.dll beside its own executable; a link on the PATH, the desktop entry, the icon
# and the AppStream description go where the desktop looks for them.
include(GNUInstallDirs)

set(DREVOLK_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/drevolk")
set(DREVOLK_METAINFO_ID "org.drevolk.drevolk")

install(TARGETS drevolk avf_dll RUNTIME DESTINATION "${DREVOLK_PROGRAM_DIR}")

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

set(CPACK_PACKAGE_NAME drevolk)
set(CPACK_PACKAGE_VENDOR Drevolk)
set(CPACK_PACKAGE_CONTACT "Drevolk developers <developers@drevolk.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn a video site's watch page into an MP3 file")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.drevolk.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Debian 12's names; the xcb platform plugin comes with libqt6gui6, the SVG plugins with libqt6svg6.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6svg6 (>= 6.4), ffmpeg")
include(CPack)
