# Run by CPack on the staged files before it builds the package: what Debian
# wants in a package but an install into a prefix does not (manual pages
# compressed, the packaging changelog). gzip -9n: best compression, and no
# name or time stamp in the header, so that the package is reproducible.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(docdir "")
foreach(file ${staged})
  if(file MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$")
    execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(file MATCHES "/share/doc/${CPACK_PACKAGE_NAME}/copyright$")
    get_filename_component(docdir "${file}" DIRECTORY)
  endif()
endforeach()
if(NOT docdir)
  message(FATAL_ERROR "no copyright file among the staged files")
endif()
execute_process(COMMAND gzip -9nc "${CPACK_QUORCTL_CHANGELOG}"
  OUTPUT_FILE "${docdir}/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
