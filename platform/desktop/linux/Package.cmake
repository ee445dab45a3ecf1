# The desktop game as a Linux desktop installs it: the menu entry, its icons, the
# AppStream metainfo and the copyright file beside the program and its assets
# (platform/desktop), and the Debian package of all of it that CPack makes
# (`cmake --build build --target package`, or tools/package). Included from the
# top-level CMakeLists, where CPack must be.

set(_linux ${CMAKE_CURRENT_LIST_DIR})
set(HIDDEN_TEN_APP_ID org.hiddenten.hidden_ten)
set(HIDDEN_TEN_SCREENSHOTS_URL "https://hidden-ten.example.org/screenshots" CACHE STRING
  "Web folder of the screenshots named in the AppStream metainfo (docs/screenshots/ published)")

install(FILES ${_linux}/hidden-ten.desktop DESTINATION share/applications)
foreach(side 16 22 24 32 48 64 128 256 512)
  install(FILES ${_linux}/icons/hidden-ten_${side}.png DESTINATION share/icons/hicolor/${side}x${side}/apps
    RENAME hidden-ten.png)
endforeach()

# The release list is written by hand; a version bump must add its release.
file(READ ${_linux}/${HIDDEN_TEN_APP_ID}.metainfo.xml.in _metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" _newest "${_metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${HIDDEN_TEN_APP_ID}.metainfo.xml.in: the newest release is '${CMAKE_MATCH_1}', "
    "the project's version ${PROJECT_VERSION}: add a <release> for it")
endif()
configure_file(${_linux}/${HIDDEN_TEN_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${HIDDEN_TEN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${HIDDEN_TEN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${_linux}/copyright DESTINATION share/doc/hidden-ten)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hidden-ten)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Hidden Ten developers")
set(CPACK_PACKAGE_CONTACT "The Hidden Ten developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hidden-object game for touch screens")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Hidden Ten has ten levels, each a picture crowded with look-alike clutter and
ten hidden objects; a panel shows the five to find next. Find them all before
the one-minute countdown runs out, with a hint button that points at one.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The dependencies are the runtime libraries the program links, as dpkg-shlibdeps
# finds them (libsdl2-2.0-0 and its satellites, never the -dev packages).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped: no debugging data, and with it no path of the machine that built it.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
