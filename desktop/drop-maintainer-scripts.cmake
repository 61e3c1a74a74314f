# Run by CPack after it has built the Debian package (CPACK_POST_BUILD_SCRIPTS).
#
# CPack adds postinst and postrm scripts that call ldconfig whenever a shared
# object lies under /usr/lib, and has no setting to leave them out. The
# program's module in /usr/lib/koravel is loaded by its path, never through
# the linker's cache, so the package is rebuilt without those two scripts;
# every other member (files, permissions, control, md5sums) is kept as CPack
# made it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                    OUTPUT_QUIET
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
