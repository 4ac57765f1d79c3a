# SPDX-License-Identifier: MIT
# Run at install time, with the prefix of that install (`cmake --install --prefix`, or
# CPack's): the desktop entry names the binary by its installed path, so that the desktop
# starts it whether or not that prefix's bin folder is on PATH.
# In: QUILLORA_DESKTOP_TEMPLATE, QUILLORA_DESKTOP_OUT.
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
configure_file("${QUILLORA_DESKTOP_TEMPLATE}" "${QUILLORA_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
    FILES "${QUILLORA_DESKTOP_OUT}")
