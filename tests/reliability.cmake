# Reliability: the bad music cases as files, stb_vorbis alone on them, the
# unreadable file as another user, the real program under X ended at many
# moments, memcheck, and the fuzz campaign.

set(MUSIC_CASES_DIR "${CMAKE_CURRENT_BINARY_DIR}/music-cases")
add_test(NAME make_music_cases COMMAND make_music_cases "${MUSIC_CASES_DIR}" "${CASE_MUSIC}" "${CASE_SILENCE}")
set_tests_properties(make_music_cases PROPERTIES FIXTURES_SETUP music_cases LABELS reliability)

# stb_vorbis alone, as the program builds it and as Debian ships it.
set_source_files_properties(stb_open.c PROPERTIES COMPILE_OPTIONS "-w")
add_executable(stb_open_patched stb_open.c)
target_include_directories(stb_open_patched PRIVATE "${STB_INCLUDE_DIR}")
add_dependencies(stb_open_patched stb_vorbis_patched)
add_executable(stb_open_debian stb_open.c)
target_include_directories(stb_open_debian PRIVATE "${STB_SOURCE_DIR}")
target_link_libraries(stb_open_patched PRIVATE m)
target_link_libraries(stb_open_debian PRIVATE m)
foreach(case huge-comment-count comment-past-memory)
  add_test(NAME stb_vorbis_patched_refuses_${case} COMMAND stb_open_patched "${MUSIC_CASES_DIR}/${case}.ogg")
  set_tests_properties(stb_vorbis_patched_refuses_${case} PROPERTIES FIXTURES_REQUIRED music_cases
                       LABELS reliability)
  if(KYDEMO_SANITIZE MATCHES address)
    # As a plain build's malloc does, the failed allocation returns null.
    add_test(NAME stb_vorbis_debian_crashes_on_${case} COMMAND stb_open_debian "${MUSIC_CASES_DIR}/${case}.ogg")
    set_tests_properties(stb_vorbis_debian_crashes_on_${case} PROPERTIES FIXTURES_REQUIRED music_cases
                         ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1"
                         PASS_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error" LABELS sanitize)
  endif()
endforeach()

# The unreadable file needs a user that root's rights do not cover.
add_test(NAME music_unreadable_as_nobody
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/reliability/as_nobody.sh" "${CASE_MUSIC}"
                 $<TARGET_FILE:kydemo_tests> --gtest_filter=MusicAccessTest.AnUnreadableFileGivesMinusOne)
set_tests_properties(music_unreadable_as_nobody PROPERTIES SKIP_RETURN_CODE 77 LABELS reliability)

# Runs of the real program, each on an X server of its own.
find_package(X11 REQUIRED)
add_executable(close_window reliability/close_window.c)
target_link_libraries(close_window PRIVATE X11::X11)
set(DEFAULT_MUSIC "${CMAKE_BINARY_DIR}/kydemo.ogg")
set(LONG_MUSIC "${CMAKE_CURRENT_BINARY_DIR}/long-music.ogg")
function(add_demo_run name music expect)
  add_test(NAME ${name}
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/reliability/demo_run.sh" $<TARGET_FILE:kydemo>
                   $<TARGET_FILE:close_window> "${music}" "${expect}" ${ARGN})
  # Two processors each, the program and its X server, so that parallel
  # runs do not starve one another's timing.
  set_tests_properties(${name} PROPERTIES LABELS "reliability;end-to-end" FIXTURES_REQUIRED "music_cases;long_music"
                       PROCESSORS 2)
endfunction()

if(KYDEMO_SANITIZE)
  set_property(DIRECTORY APPEND PROPERTY LABELS sanitize)
  add_demo_run(sanitized_run_ended_by_a_key "${DEFAULT_MUSIC}" end=3000 12:key=x)
  # Mesa unloads its driver as the process ends, before the leak check, so
  # the driver stays preloaded for its leaks to be known as its own.
  find_file(MESA_SOFTWARE_DRIVER swrast_dri.so PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri" REQUIRED)
  set_property(TEST sanitized_run_ended_by_a_key PROPERTY ENVIRONMENT
               "KYDEMO_PRELOAD=${MESA_SOFTWARE_DRIVER}"
               "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/reliability/lsan.supp:print_suppressions=0"
               "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/reliability/tsan.supp:print_suppressions=0")
else()
  add_test(NAME make_long_music
           COMMAND sh -c "[ -f '${LONG_MUSIC}' ] || '${PROJECT_SOURCE_DIR}/scripts/make_music.sh' '${LONG_MUSIC}' 600")
  set_tests_properties(make_long_music PROPERTIES FIXTURES_SETUP long_music LABELS reliability)

  # Moments in seconds after the window appeared, or, for a key seen only at
  # a later key check, the check's moment after the start. Without music the
  # intro begins at once: checks at 2, 3, 4 and 8 s, credits from 33.13 s
  # with checks at 33.13, 35.13 and 37.13 s, the end at 42.13 s.
  add_demo_run(end_while_decoding_by_altf4 "${LONG_MUSIC}" end 0.05:altf4)
  add_demo_run(end_while_decoding_by_closing "${LONG_MUSIC}" end 0.3:close)
  add_demo_run(end_in_first_wait_by_altf4 "${DEFAULT_MUSIC}" end 1:altf4)
  add_demo_run(end_in_first_wait_by_key none at=2 0.5:key=x)
  add_demo_run(end_in_title_wait_by_key none at=4 3.3:key=Escape)
  add_demo_run(end_in_title_wait_by_closing "${DEFAULT_MUSIC}" end 2.5:close)
  add_demo_run(end_in_cube_waits_by_key_at_frame_1 none at=8 5:key=Return)
  add_demo_run(end_in_cube_waits_by_closing "${DEFAULT_MUSIC}" end 6.5:close)
  add_demo_run(end_in_animation_by_key "${DEFAULT_MUSIC}" end 12:key=x)
  add_demo_run(end_in_animation_by_extended_key "${DEFAULT_MUSIC}" end 16:key=F1)
  add_demo_run(end_in_animation_by_altf4 "${DEFAULT_MUSIC}" end 20:altf4)
  add_demo_run(end_in_animation_by_closing "${DEFAULT_MUSIC}" end 25:close)
  add_demo_run(end_in_pause_by_altf4 "${DEFAULT_MUSIC}" end 10:pause 11:altf4)
  add_demo_run(end_in_pause_by_closing "${DEFAULT_MUSIC}" end 10:pause 11:close)
  add_demo_run(end_after_pause_by_key "${DEFAULT_MUSIC}" end 10:pause 11:key=x 12:key=y)
  add_demo_run(end_in_credits_by_altf4 "${DEFAULT_MUSIC}" end 34:altf4)
  add_demo_run(end_in_credits_by_closing "${DEFAULT_MUSIC}" end 38:close)
  add_demo_run(end_in_credits_by_key none at=35.133 34:key=x)
  add_demo_run(end_of_credits_unchecked_key none at=42.133 40:key=x)
  add_demo_run(end_of_whole_run_with_crafted_music "${MUSIC_CASES_DIR}/huge-comment-count.ogg" at=42.133)
  add_demo_run(silent_run_with_music_cut_short "${MUSIC_CASES_DIR}/cut-mid-stream.ogg" end 10:key=x)
  add_demo_run(key_flood_in_intro none at=2 0.3:flood=200)
  add_demo_run(key_flood_in_animation "${DEFAULT_MUSIC}" end 12:flood=200)
  add_demo_run(held_key_in_intro none at=2 0.5:hold=1.2)
  add_demo_run(silent_run_with_unreadable_music_as_nobody "${DEFAULT_MUSIC}" end 10:key=x)
  set_tests_properties(silent_run_with_unreadable_music_as_nobody PROPERTIES ENVIRONMENT KYDEMO_RUN_AS=nobody)

  # Memcheck of the headless demo and of the sound through miniaudio; the
  # case that decodes 256 MiB is left to the other builds.
  find_program(VALGRIND valgrind REQUIRED)
  add_test(NAME memcheck_headless_demo_and_sound
           COMMAND "${VALGRIND}" --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
                   --errors-for-leak-kinds=definite,indirect
                   "--suppressions=${CMAKE_CURRENT_SOURCE_DIR}/reliability/valgrind.supp"
                   $<TARGET_FILE:kydemo_tests>
                   "--gtest_filter=RunDemoTest.*:*BadMusicTest*:MusicAccessTest.*:SoundTest.*:MiniaudioTest.*:-*too_long_undeclared")
  set_tests_properties(memcheck_headless_demo_and_sound PROPERTIES LABELS "reliability;memcheck" TIMEOUT 600)
endif()

if(KYDEMO_FUZZ)
  add_executable(music_fuzz fuzz/music_fuzz.cpp)
  target_link_libraries(music_fuzz PRIVATE kyplatform)
  target_compile_options(music_fuzz PRIVATE ${KYDEMO_WARNINGS})
  target_link_options(music_fuzz PRIVATE -fsanitize=fuzzer)
  set(KYDEMO_FUZZ_SECONDS 60 CACHE STRING "Length of the fuzz campaign that ctest runs")
  add_test(NAME fuzz_music_file
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz.sh" $<TARGET_FILE:music_fuzz> "${KYDEMO_FUZZ_SECONDS}"
                   "${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus" "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds"
                   "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions" "${MUSIC_CASES_DIR}")
  set_tests_properties(fuzz_music_file PROPERTIES FIXTURES_REQUIRED music_cases LABELS fuzz
                       TIMEOUT 900)
endif()
