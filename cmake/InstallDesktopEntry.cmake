# SPDX-License-Identifier: MIT
# Run at install time, with the prefix of that install (`cmake --install --prefix`, or
# CPack's): the desktop entry names the binary by its installed path, so that the desktop
# starts it whether or not that prefix's bin folder is on PATH.
# In: QUILLORA_DESKTOP_TEMPLATE, and QUILLORA_DESKTOP_WORK, a folder of the build tree.
set(binary "${CMAKE_INSTALL_PREFIX}/bin/quillora")
if(NOT IS_ABSOLUTE "${binary}")
    message(FATAL_ERROR "The install prefix must be an absolute path: ${CMAKE_INSTALL_PREFIX}")
endif()
if(binary MATCHES "[\r\n\t]")
    message(FATAL_ERROR "A desktop entry cannot name a path with a line break or tab: ${binary}")
endif()

# The Exec rules: an argument with a reserved character is double-quoted, and inside the
# quotes " ` $ \ take a backslash; % is always doubled. Then, as for any string value of
# the entry, every backslash is doubled.
set(exec "${binary}")
if(exec MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\\" "\\\\" tryexec "${binary}")

set(QUILLORA_EXEC "${exec}")
set(QUILLORA_TRYEXEC "${tryexec}")
# One file for each destination, since installs from one build tree may run at once.
string(SHA1 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
get_filename_component(name "${QUILLORA_DESKTOP_TEMPLATE}" NAME_WLE)
set(entry "${QUILLORA_DESKTOP_WORK}/${destination}/${name}")
configure_file("${QUILLORA_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${entry}")
file(REMOVE_RECURSE "${QUILLORA_DESKTOP_WORK}/${destination}")
