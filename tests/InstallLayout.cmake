# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into PREFIX and checks that the programs, the delivered data, every help page,
# the desktop entry, its metadata, the icon and the manual pages are where the installed program,
# the desktop and man look for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    bin/pelorin bin/pelorin-sim bin/pelorin-search lib/pelorin/pelorin-search-window
    share/pelorin/config.cst share/pelorin/config.ini
    share/applications/${APP_ID}.desktop share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/pelorin.svg)
# MAN_PAGES: the pages the build made (none where help2man is missing).
foreach(page IN LISTS MAN_PAGES)
    get_filename_component(name "${page}" NAME)
    list(APPEND expected share/man/man1/${name})
endforeach()
file(GLOB pages RELATIVE "${SOURCE_DIR}/res/help" "${SOURCE_DIR}/res/help/*.html")
foreach(page IN LISTS pages)
    list(APPEND expected share/pelorin/help/${page})
endforeach()

foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(SEND_ERROR "missing from the installation: ${path}")
    endif()
endforeach()
file(SIZE "${PREFIX}/share/pelorin/config.cst" size)
if(size EQUAL 0)
    message(SEND_ERROR "the installed config.cst is empty")
endif()
