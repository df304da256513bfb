# Installation under the usual prefixes and a Debian package of the display, the database
# doctor, the demo generator and the kiosk launcher: cpack -G DEB in a build folder.
include(GNUInstallDirs)

set(RD_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(RD_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(RD_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/results-display)

# gzip -9n of a file at configure time: no name or time stamp inside, so the same text gives the
# same bytes. The input is a configure dependency, so an edit re-runs this.
function(rd_gzip input output)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
    execute_process(COMMAND gzip -9n -c INPUT_FILE ${input} OUTPUT_FILE ${output}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip ${input}: ${result}")
    endif()
endfunction()

foreach(program results-display results-display-check results-demo-db)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        # Full RELRO, as Debian builds its packages: relocations resolved at start, then read-only.
        if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
            set_property(TARGET ${program} APPEND PROPERTY LINK_OPTIONS "LINKER:-z,relro,-z,now")
        endif()
    endif()
endforeach()

install(FILES ${RD_PACKAGING_DIR}/results-display.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/chrome/pictures/logo.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME results-display.png)

# The kiosk launcher, carrying the project's version.
configure_file(${RD_PACKAGING_DIR}/results-display-kiosk ${RD_PACKAGING_OUT}/results-display-kiosk @ONLY)
install(PROGRAMS ${RD_PACKAGING_OUT}/results-display-kiosk DESTINATION ${CMAKE_INSTALL_BINDIR})
# Settings of the system live under /etc whatever the prefix; both files are conffiles of the
# package. The autostart entry is switched off (Hidden=true) until the technician turns it on.
install(FILES ${RD_PACKAGING_DIR}/kiosk.conf DESTINATION /etc/results-display)
install(FILES ${RD_PACKAGING_DIR}/results-display-kiosk.desktop DESTINATION /etc/xdg/autostart)
# systemd units, not enabled: the desktop way (user unit) and a bare machine under cage.
install(FILES ${RD_PACKAGING_DIR}/systemd/results-display.service DESTINATION lib/systemd/user)
install(FILES ${RD_PACKAGING_DIR}/systemd/results-display-cage@.service DESTINATION lib/systemd/system)

# Manual pages, gzipped.
foreach(page results-display results-display-check results-display-kiosk results-demo-db)
    configure_file(${RD_PACKAGING_DIR}/man/${page}.1 ${RD_PACKAGING_OUT}/man/${page}.1 @ONLY)
    rd_gzip(${RD_PACKAGING_OUT}/man/${page}.1 ${RD_PACKAGING_OUT}/man/${page}.1.gz)
    install(FILES ${RD_PACKAGING_OUT}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The guides as users get them: without the parts for developers (marked <!-- developers -->
# ... <!-- /developers -->, on one line or around whole lines), their links and pictures pointing
# beside them in the documents folder, where the pictures they show are installed too.
function(rd_user_guide input output)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
    execute_process(
        COMMAND sed -e "s#<!-- developers -->.*<!-- /developers -->##"
                    -e "/^<!-- developers -->$/,/^<!-- \\/developers -->$/d"
                    -e "s#\\[docs/#[#g" -e "s#](docs/#](#g" -e "s#](\\.\\./README\\.md#](README.md#g"
        INPUT_FILE ${input} OUTPUT_FILE ${output} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "user guide from ${input}: ${result}")
    endif()
endfunction()
file(MAKE_DIRECTORY ${RD_PACKAGING_OUT}/doc)
rd_user_guide(${PROJECT_SOURCE_DIR}/README.md ${RD_PACKAGING_OUT}/doc/README.md)
rd_user_guide(${PROJECT_SOURCE_DIR}/docs/README.th.md ${RD_PACKAGING_OUT}/doc/README.th.md)

# Documents: copyright (machine-readable), the Debian changelog, the English and Thai guides.
rd_gzip(${RD_PACKAGING_DIR}/debian/changelog ${RD_PACKAGING_OUT}/changelog.Debian.gz)
install(FILES ${RD_PACKAGING_DIR}/debian/copyright ${RD_PACKAGING_OUT}/changelog.Debian.gz
              ${RD_PACKAGING_OUT}/doc/README.md ${RD_PACKAGING_OUT}/doc/README.th.md
              ${PROJECT_SOURCE_DIR}/docs/main-screen.png ${PROJECT_SOURCE_DIR}/docs/settings-dialog.png
              ${PROJECT_SOURCE_DIR}/docs/maximised.png
        DESTINATION ${RD_DOCDIR})
install(FILES ${RD_PACKAGING_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME results-display)

# The package's version is the project's with Debian revision 1; the changelog's newest entry
# must name the same.
set(RD_DEBIAN_REVISION 1)
file(STRINGS ${RD_PACKAGING_DIR}/debian/changelog rd_changelog_top LIMIT_COUNT 1)
if(NOT rd_changelog_top MATCHES "^results-display \\(${PROJECT_VERSION}-${RD_DEBIAN_REVISION}\\) ")
    message(WARNING "packaging/debian/changelog does not start with version "
                    "${PROJECT_VERSION}-${RD_DEBIAN_REVISION}: ${rd_changelog_top}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME results-display)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RD_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "School IT <it@school.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Results display for schools: student grades on a kiosk screen")
# One string with real line ends; an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "\
A student types or scans a student code and sees the grade-point averages and
two terms of results; the screen blanks itself when idle. All text on the
screen is Thai. The program reads the school administration database (SQL
Server through ODBC, or an SQLite copy).

Also in the package: results-display-check, which checks a database before
installation; results-display-kiosk, which keeps the display running as a
kiosk (an autostart entry and systemd units, all switched off until turned
on); and a demo database generator.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The Qt libraries the programs link come from shlibdeps; the SQL plugins and the Thai fonts are
# loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite (>= 6.2), libqt6sql6-odbc (>= 6.2), fonts-thai-tlwg")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's cage ends at once when it cannot start Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, unixodbc, cage, xwayland, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${RD_PACKAGING_DIR}/debian/conffiles
    ${RD_PACKAGING_DIR}/debian/postinst
    ${RD_PACKAGING_DIR}/debian/prerm
    ${RD_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
