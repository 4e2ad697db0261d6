# The Debian package "ovrix-desktop": the executable, its desktop entry, its
# icons in the hicolor theme, its manual page and the copyright and changelog
# that Debian's tools expect. `cpack` in the build directory writes
# ovrix-desktop_<version>_<arch>.deb.

install(TARGETS ovrix-desktop RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ovrix-desktop.desktop DESTINATION share/applications)
foreach(pair "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file} DESTINATION share/icons/hicolor/${size}/apps
          RENAME ovrix-desktop.png)
endforeach()

# The manual page and the changelog go in compressed as Debian wants them:
# gzip at its best, without a name or a time stamp in the header.
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(PACKAGE_DOCS)
foreach(pair "ovrix-desktop.1;ovrix-desktop.1.gz" "changelog;changelog.gz")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(
    OUTPUT ${PACKAGING_OUT}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/packaging/${in} ${PACKAGING_OUT}/${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${in}
    VERBATIM)
  list(APPEND PACKAGE_DOCS ${PACKAGING_OUT}/${out})
endforeach()
add_custom_target(package_docs ALL DEPENDS ${PACKAGE_DOCS})
install(FILES ${PACKAGING_OUT}/ovrix-desktop.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${PACKAGING_OUT}/changelog.gz
        DESTINATION share/doc/${PROJECT_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})  # also the name updates must carry
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "quelt.cn")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ov-rix agent desktop")
# Lines of the long description stay within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "The desktop client of the ov-rix customer-service service: live chat"
       "with visitors, tickets, customer records and the tenant administration"
       "in one window, with a tray badge for unread conversations, a global"
       "shortcut and signed self-updates.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ov-rix desktop team <desktop@quelt.cn>")
# The tray library is loaded at run time, so it is named here by hand like
# the linked ones.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libglib2.0-0, libgtk-3-0, libgdk-pixbuf-2.0-0, libwebkit2gtk-4.1-0, libjavascriptcoregtk-4.1-0, libsoup-3.0-0, libayatana-appindicator3-1 | libappindicator3-1, libsodium23, libcurl4, libbrotli1, libarchive13")
# Updates install through pkexec, or sudo with a password dialog. The
# interface starts in Chinese: without a CJK font every text is a box.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec | sudo, zenity | kdialog, fonts-noto-cjk | fonts-wqy-microhei")
include(CPack)
