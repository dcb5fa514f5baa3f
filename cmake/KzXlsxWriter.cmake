# libxlsxwriter, which writes the .xlsx workbooks. The converters do not link
# it: the .xlsx writer opens it the first time it writes a workbook, so runs
# that write no .xlsx do not load it and the zip, zlib and crypto libraries it
# pulls in. This finds
#   kz_xlsxwriter_headers      its headers alone, for the writer's prototypes;
#   PkgConfig::XLSXWRITER      the library to link, for tests that call it;
#   KZ_XLSXWRITER_SONAME       the name the writer opens (libxlsxwriter.so.4);
#   KZ_XLSXWRITER_DEB_PACKAGE  the dependency on the Debian package of that
#                              file, for the package's Depends.
include_guard(GLOBAL)

function(kz_find_xlsxwriter)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET GLOBAL xlsxwriter)

  add_library(kz_xlsxwriter_headers INTERFACE)
  target_include_directories(kz_xlsxwriter_headers INTERFACE ${XLSXWRITER_INCLUDE_DIRS})
  target_compile_options(kz_xlsxwriter_headers INTERFACE ${XLSXWRITER_CFLAGS_OTHER})

  # The linker's file (libxlsxwriter.so) names the run-time file in its SONAME.
  set(linkFile ${XLSXWRITER_LINK_LIBRARIES})
  list(FILTER linkFile INCLUDE REGEX "libxlsxwriter\\.so$")
  if(NOT linkFile)
    message(FATAL_ERROR "libxlsxwriter: pkg-config finds it, but not its libxlsxwriter.so "
                        "(${XLSXWRITER_LINK_LIBRARIES})")
  endif()
  set(objdump ${CMAKE_OBJDUMP})
  if(NOT objdump)
    find_program(objdump objdump NO_CACHE)
  endif()
  if(objdump)
    execute_process(COMMAND ${objdump} -p ${linkFile} OUTPUT_VARIABLE dynamicSection ERROR_QUIET)
  endif()
  if(NOT dynamicSection MATCHES "SONAME[ \t]+(libxlsxwriter\\.so[.0-9]*)")
    message(FATAL_ERROR "libxlsxwriter: cannot read the SONAME of ${linkFile} (objdump: '${objdump}')")
  endif()
  set(soname ${CMAKE_MATCH_1})

  # The package that installs the run-time file, as its shlibs file says to
  # depend on it: dpkg-shlibdeps cannot see a library that is opened, not
  # linked. Without dpkg, Debian's name for the library's package
  # (libxlsxwriter.so.4 is in libxlsxwriter4).
  get_filename_component(linkDir ${linkFile} DIRECTORY)
  file(REAL_PATH ${linkDir}/${soname} runtimeFile)
  string(REGEX REPLACE "^(.*)\\.so\\.([0-9]+)$" "\\1\\2" dependency ${soname})
  find_program(KZ_DPKG dpkg)
  find_program(KZ_DPKG_QUERY dpkg-query)
  if(KZ_DPKG AND KZ_DPKG_QUERY)
    execute_process(COMMAND ${KZ_DPKG} -S ${runtimeFile} OUTPUT_VARIABLE owner ERROR_QUIET)
    if(owner MATCHES "^([^:, ]+)")
      set(package ${CMAKE_MATCH_1})
      set(dependency ${package})
      execute_process(COMMAND ${KZ_DPKG_QUERY} --control-show ${package} shlibs OUTPUT_VARIABLE shlibs
                      ERROR_QUIET)
      # "libxlsxwriter 4 libxlsxwriter4 (>= 1.1.4)"
      if(shlibs MATCHES "(^|\n)libxlsxwriter [0-9]+ (${package}[^\n]*)")
        set(dependency ${CMAKE_MATCH_2})
      endif()
    endif()
  endif()
  set(KZ_XLSXWRITER_SONAME ${soname} PARENT_SCOPE)
  set(KZ_XLSXWRITER_DEB_PACKAGE ${dependency} PARENT_SCOPE)
  message(STATUS "libxlsxwriter: opened as ${soname} at run time; the package depends on ${dependency}")
endfunction()
kz_find_xlsxwriter()
