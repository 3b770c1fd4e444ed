# Run by cpack on the staged tree of the Debian package, before it is packed: strips the
# debug information from every ELF file as dh_strip does, and reads the package's library
# dependencies off the stripped files with dpkg-shlibdeps. (CPack's own dependency reading
# would also add ldconfig calls to the package for our private importer module.)
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE files LIST_DIRECTORIES false "${staged}/*")
set(elf_files "")
foreach(f IN LISTS files)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elf_files "${f}")
  endif()
endforeach()
if(NOT elf_files)
  message(FATAL_ERROR "deb-staging: no program in ${staged}")
endif()

find_program(STRIP_PROGRAM strip REQUIRED)
foreach(f IN LISTS elf_files)
  # A shared object keeps only the symbols it exports; a program needs none.
  set(unneeded "")
  if(f MATCHES "\\.so$")
    set(unneeded --strip-unneeded)
  endif()
  execute_process(COMMAND "${STRIP_PROGRAM}" --remove-section=.comment --remove-section=.note
                          ${unneeded} "${f}"
                  RESULT_VARIABLE stripped ERROR_VARIABLE why)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "deb-staging: cannot strip ${f}: ${why}")
  endif()
endforeach()

find_program(SHLIBDEPS_PROGRAM dpkg-shlibdeps REQUIRED)
# dpkg-shlibdeps wants a debian/control beside it; an empty one in a folder of our own.
set(work "${CPACK_TEMPORARY_DIRECTORY}/../shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND "${SHLIBDEPS_PROGRAM}" -O ${elf_files}
                WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE substvars ERROR_VARIABLE why RESULT_VARIABLE read)
file(REMOVE_RECURSE "${work}")
if(NOT read EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "deb-staging: dpkg-shlibdeps failed: ${why}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
