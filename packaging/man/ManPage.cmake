# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the gzipped manual page OUTPUT of PROGRAM from its --help and the sections in INCLUDES.
# The page says it is UTF-8, so man shows the Chinese file names in it.
get_filename_component(page "${OUTPUT}" NAME_WLE)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(arguments --no-info --locale=C.UTF-8 "--version-string=${VERSION}")
foreach(include IN LISTS INCLUDES)
    list(APPEND arguments "--include=${include}")
endforeach()
# The help text must not depend on who builds: no display, a fixed language.
set(ENV{LC_ALL} C.UTF-8)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
# The page's date: the release's (EPOCH), unless the package build fixes one.
if(EPOCH AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
endif()
execute_process(COMMAND "${HELP2MAN}" ${arguments} "${PROGRAM}"
                OUTPUT_VARIABLE roff ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR roff STREQUAL "")
    message(FATAL_ERROR "help2man ${PROGRAM} failed (${result}): ${errors}")
endif()
file(WRITE "${folder}/${page}" ".\\\" -*- coding: UTF-8 -*-\n${roff}")
execute_process(COMMAND "${GZIP}" -9 -n -f "${folder}/${page}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed: ${result}")
endif()
