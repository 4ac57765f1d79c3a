# quillora_add_test(<name> LABEL <unit|window|...> [TIMEOUT <s>] [WRAPPER <script>] SOURCES <files...>)
# A Qt Test executable linked against the same libraries the program ships, run
# headless; each function gets a bounded time, so that a dialog left open fails fast.

# The sanitizers' settings for every test of a sanitized build. Leaks inside system
# libraries are not ours and are suppressed by name.
set(QUILLORA_SANITIZER_ENVIRONMENT "")
if(QUILLORA_SANITIZE)
    set(QUILLORA_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

function(quillora_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;WRAPPER" "SOURCES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    qt_add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quillora_testsupport Qt6::Test)
    if(ARG_WRAPPER)
        add_test(NAME ${name} COMMAND ${QUILLORA_ISOLATED} bash ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${QUILLORA_ISOLATED} $<TARGET_FILE:${name}>)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=60000;LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORMTHEME=;QT_STYLE_OVERRIDE=Fusion"
    )
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${QUILLORA_SANITIZER_ENVIRONMENT})
endfunction()
