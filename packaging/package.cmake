# The installed tree and the .deb (cpack in the build folder; the tests make one and run
# lintian over it). One version: the project's, in the package, the man page, the AppStream
# release, `kxr --version` and the about box.

# Hardening as Debian builds its own packages (dpkg-buildflags with every hardening feature):
# fortified functions, stack protector, read-only relocations bound at start (bindnow). The
# optimisation stays the build type's.
find_program(KXR_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
function(kxr_buildflags var what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          "DEB_${what}_MAINT_STRIP=-g -O2" ${KXR_DPKG_BUILDFLAGS} --get ${what}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${var} ${flags} PARENT_SCOPE)
endfunction()
kxr_buildflags(KXR_HARDEN_CPP CPPFLAGS)
kxr_buildflags(KXR_HARDEN_CXX CXXFLAGS)
kxr_buildflags(KXR_HARDEN_LD LDFLAGS)
foreach(target kxr_data kxr_domain kxr_print kxr_ui kxr_app kxr_web kxr kxr-web)
  target_compile_options(${target} PRIVATE ${KXR_HARDEN_CPP} ${KXR_HARDEN_CXX})
endforeach()
target_link_options(kxr PRIVATE ${KXR_HARDEN_LD})
target_link_options(kxr-web PRIVATE ${KXR_HARDEN_LD})

# The Debian changelog's newest entry is this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog KXR_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KXR_CHANGELOG_TOP MATCHES "^kxr \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${KXR_CHANGELOG_TOP}\", not version ${PROJECT_VERSION}")
endif()

# Who signs the package: the vendor who builds it for a shop puts their own name and address
# here (-DKXR_MAINTAINER="Name <address>"); it goes into the package's Maintainer field and the
# changelog's signature line.
set(KXR_MAINTAINER_PLACEHOLDER "Kexing Software <kxr@kexing.example>")
set(KXR_MAINTAINER "${KXR_MAINTAINER_PLACEHOLDER}" CACHE STRING "The .deb's maintainer, as Debian writes it: Name <address>")
if(NOT KXR_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "KXR_MAINTAINER is \"${KXR_MAINTAINER}\": give it as Name <address>")
endif()
if(KXR_MAINTAINER STREQUAL KXR_MAINTAINER_PLACEHOLDER)
  message(STATUS "The package is signed by the placeholder ${KXR_MAINTAINER}: set KXR_MAINTAINER to sign it")
endif()

# Made at build time: the man page and metainfo with the version, compressed documentation
# (gzip -9n: no name or time inside, as Debian wants), PNG icons from the SVG (rsvg-convert).
set(KXR_PKG ${CMAKE_BINARY_DIR}/packaging)
set(KXR_METAINFO example.kexing.kxr.metainfo.xml)
configure_file(packaging/kxr.1 ${KXR_PKG}/kxr.1 @ONLY)
configure_file(packaging/kxr-web.1 ${KXR_PKG}/kxr-web.1 @ONLY)
configure_file(packaging/${KXR_METAINFO} ${KXR_PKG}/${KXR_METAINFO} @ONLY)
configure_file(packaging/changelog ${KXR_PKG}/changelog @ONLY)
find_program(KXR_GZIP gzip REQUIRED)
find_program(KXR_RSVG rsvg-convert REQUIRED)
set(KXR_PKG_FILES)
foreach(pair "${KXR_PKG}/kxr.1|kxr.1.gz" "${KXR_PKG}/kxr-web.1|kxr-web.1.gz" "${KXR_PKG}/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 src)
  list(GET pair 1 out)
  add_custom_command(OUTPUT ${KXR_PKG}/${out}
                     COMMAND ${KXR_GZIP} -9n -c ${src} > ${KXR_PKG}/${out}
                     DEPENDS ${src} VERBATIM)
  list(APPEND KXR_PKG_FILES ${KXR_PKG}/${out})
endforeach()
set(KXR_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(size ${KXR_ICON_SIZES})
  set(png ${KXR_PKG}/icons/${size}x${size}/kxr.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KXR_PKG}/icons/${size}x${size}
                     COMMAND ${KXR_RSVG} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/resources/icons/kxr.svg
                     DEPENDS resources/icons/kxr.svg VERBATIM)
  list(APPEND KXR_PKG_FILES ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(package_files ALL DEPENDS ${KXR_PKG_FILES})

install(TARGETS kxr kxr-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# As dh_strip does: the compiler's notes are no use in the package (cpack strips the rest).
foreach(program kxr kxr-web)
  install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                                COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
# The web view as a systemd user service, installed but not enabled.
configure_file(resources/kxr-web.service.in ${CMAKE_BINARY_DIR}/kxr-web.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kxr-web.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_BINARY_DIR}/KXRData1.mdb DESTINATION ${KXR_SHARE_DIR})
file(GLOB KXR_TEMPLATES CONFIGURE_DEPENDS resources/templates/*.xls)
install(FILES ${KXR_TEMPLATES} DESTINATION ${KXR_SHARE_DIR}/数据导入模版)
file(GLOB KXR_HELP CONFIGURE_DEPENDS resources/help/*)
install(FILES ${KXR_HELP} DESTINATION ${KXR_SHARE_DIR})
install(FILES resources/kxr.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/icons/kxr.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${KXR_PKG}/${KXR_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KXR_PKG}/kxr.1.gz ${KXR_PKG}/kxr-web.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${KXR_PKG}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kxr)

# Library dependencies come from dpkg-shlibdeps; the rest are what the program loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kxr)
set(CPACK_PACKAGE_VENDOR "Kexing Software")
set(CPACK_PACKAGE_CONTACT "${KXR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "purchase, sales and stock for a small shop (Chinese)")
# The synopsis comes from the summary; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "柯星软件通用行业版 keeps the books of a small shop: goods, suppliers,
customers, employees and members; purchase, retail and wholesale slips;
stock at moving-average cost, stocktakes and stock alerts; payments and
receipts; reports with print preview, spreadsheet export and import;
operators with permissions; backup and restore.
.
At the counter: payment by cash, WeChat, Alipay, card, stored value and
points split on one slip; shifts and their handover; member prices,
points and promotions; weighed goods from label scales; receipt printers,
cash drawers and pole displays driven directly.
.
The owner reads the shop from a phone through kxr-web, a read-only web
view. One computer works on its own SQLite file; several tills share a
PostgreSQL server.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.kexing.example/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, libqt6svg6, qt6-translations-l10n, fonts-noto-cjk, libjs-chart.js")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
include(CPack)
