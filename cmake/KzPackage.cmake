# The Debian package: `cpack -G DEB` in a release build directory makes
# kzexport_<version>_<arch>.deb with the four programs and their man pages.
set(CPACK_PACKAGE_NAME kzexport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KzExport developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Paradox and dBase tables to XLS, XLSX, HTML, RTF and Access files")
set(CPACK_PACKAGE_DESCRIPTION
    "Four console converters (sheetconv, pageconv, docconv, baseconv) that read one Paradox (.db/.mb) or dBase (.dbf/.dbt/.fpt) table and write it as an Excel worksheet, an HTML page, an RTF document or a table of an Access database.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KzExport developers <kzexport@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SHEETCONV opens libxlsxwriter for .xlsx targets without linking it, so
# dpkg-shlibdeps does not see it: the package names it (cmake/KzXlsxWriter.cmake).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KZ_XLSXWRITER_DEB_PACKAGE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/kzexport/kzexport")
# Only the shipped pieces: the converters and their man pages.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
