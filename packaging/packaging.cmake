# Installation under the usual prefixes and a Debian package of the display, the database
# doctor and the demo generator: cpack -G DEB in a build folder.
include(GNUInstallDirs)

foreach(program results-display results-display-check results-demo-db)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/results-display.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/chrome/pictures/logo.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME results-display.png)
# The kiosk start-up is shipped switched off: the operator links the entry into autostart.
# The launcher carries the project's version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/results-display-kiosk
               ${CMAKE_BINARY_DIR}/packaging/results-display-kiosk @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/results-display-kiosk DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/results-display-kiosk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/results-display)
# Settings of the system live under /etc whatever the prefix.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kiosk.conf DESTINATION /etc/results-display)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME results-display)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "School IT <it@school.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Results display for schools: student grades on a kiosk screen")
set(CPACK_PACKAGE_DESCRIPTION
    "A student types or scans a student code and sees the grade-point averages and two terms of\n"
    "results; the screen blanks itself when idle. Reads the school administration database\n"
    "(SQL Server through ODBC, or an SQLite copy). Includes results-display-check, which checks\n"
    "a database before installation, and a demo database generator.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6widgets6 (>= 6.2), libqt6sql6 (>= 6.2), libqt6sql6-sqlite (>= 6.2), libqt6sql6-odbc (>= 6.2), fonts-thai-tlwg")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, unixodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_FILES_PERMISSIONS_DEFAULT ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
