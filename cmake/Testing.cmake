# tav_add_test(NAME name SOURCES ... [LIBS ...] [DESKTOP [TRAY] [AUDIO]] [KEYRING] [WORKERS])
#   One QtTest executable registered with CTest. Plain tests run on the offscreen platform;
#   DESKTOP runs the test inside the headless desktop (Xvfb, openbox, D-Bus, AT-SPI, keyring),
#   KEYRING inside a private D-Bus session with an unlocked gnome-keyring only. TRAY adds a tray host,
#   AUDIO a private PulseAudio with a silent speaker and a virtual microphone (fake-audio.sh).
#   WORKERS marks a test that exercises worker threads: the ThreadSanitizer build (make tsan) runs those.
add_custom_target(tav_worker_tests)
function(tav_add_test)
    cmake_parse_arguments(T "DESKTOP;KEYRING;TRAY;AUDIO;WORKERS" "NAME;ASAN_QUARANTINE_MB" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test tav_testsupport ${T_LIBS})
    set(support ${PROJECT_SOURCE_DIR}/tests/support)
    set(platform offscreen)
    set(audio)
    # Desktop tests talk to GLib-based libraries (AT-SPI, D-Bus) built without frame pointers: only the
    # slow unwinder sees past them, and a suppression can only name a frame it sees.
    set(unwind)
    if(T_AUDIO)
        set(audio ${support}/fake-audio.sh)
    endif()
    if(T_DESKTOP)
        set(platform xcb)
        set(unwind :fast_unwind_on_malloc=0)
        set(tray)
        if(T_TRAY)
            set(tray --tray)
        endif()
        add_test(NAME ${T_NAME} COMMAND ${support}/headless-desktop.sh ${tray} ${audio} $<TARGET_FILE:${T_NAME}>)
    elseif(T_KEYRING)
        # libsecret allocates inside GLib frames: suppressions see past them only with the slow unwinder.
        set(unwind :fast_unwind_on_malloc=0)
        add_test(NAME ${T_NAME} COMMAND ${support}/headless-desktop.sh --keyring-only $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set(quarantine)
    if(T_ASAN_QUARANTINE_MB)
        set(quarantine :quarantine_size_mb=${T_ASAN_QUARANTINE_MB})
    endif()
    set(env
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1${unwind}${quarantine}"
        "LSAN_OPTIONS=suppressions=${support}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "TSAN_OPTIONS=suppressions=${support}/tsan.supp:second_deadlock_stack=1:history_size=4"
        "QT_QPA_PLATFORM=${platform}"
        "TAV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    # Labelled with the area (the test's folder under tests/), and "desktop" or "keyring" for what it brings
    # up, so that `ctest -L prompt` or `ctest -LE desktop` picks tests without knowing their names.
    file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    set(labels ${area})
    if(T_DESKTOP)
        list(APPEND labels desktop)
    elseif(T_KEYRING)
        list(APPEND labels keyring)
    endif()
    if(T_WORKERS)
        list(APPEND labels workers)
        add_dependencies(tav_worker_tests ${T_NAME})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300 LABELS "${labels}")
endfunction()
