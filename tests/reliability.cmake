# Reliability: the bad music cases as files, stb_vorbis alone on them, the
# unreadable file as another user, the real program under X ended at many
# moments (end_to_end.py), memcheck, and the fuzz campaign.

set(MUSIC_CASES_DIR "${CMAKE_CURRENT_BINARY_DIR}/music-cases")
add_test(NAME make_music_cases COMMAND make_music_cases "${MUSIC_CASES_DIR}" "${CASE_MUSIC}" "${CASE_SILENCE}")
set_tests_properties(make_music_cases PROPERTIES FIXTURES_SETUP music_cases LABELS reliability)

# stb_vorbis alone, as the program builds it and as Debian ships it:
# opening a file, and decoding it through pushdata from a flush.
foreach(program stb_open stb_resync)
  set_source_files_properties(${program}.c PROPERTIES COMPILE_OPTIONS "-w")
  add_executable(${program}_patched ${program}.c)
  target_include_directories(${program}_patched PRIVATE "${STB_INCLUDE_DIR}")
  add_dependencies(${program}_patched stb_vorbis_patched)
  add_executable(${program}_debian ${program}.c)
  target_include_directories(${program}_debian PRIVATE "${STB_SOURCE_DIR}")
  target_link_libraries(${program}_patched PRIVATE m)
  target_link_libraries(${program}_debian PRIVATE m)
endforeach()
# add_stb_cases(PROGRAM PATCHED DEBIAN CASE...): PROGRAM on each bad music
# case passes with the patched stb_vorbis (test stb_vorbis_patched_PATCHED_CASE)
# and, in the checked build, faults with Debian's (stb_vorbis_debian_DEBIAN_CASE).
function(add_stb_cases program patched debian)
  foreach(case ${ARGN})
    add_test(NAME stb_vorbis_patched_${patched}_${case} COMMAND ${program}_patched "${MUSIC_CASES_DIR}/${case}.ogg")
    set_tests_properties(stb_vorbis_patched_${patched}_${case} PROPERTIES FIXTURES_REQUIRED music_cases
                         LABELS reliability)
    if(KYDEMO_SANITIZE MATCHES address)
      # As a plain build's malloc does, a failed allocation returns null.
      add_test(NAME stb_vorbis_debian_${debian}_${case} COMMAND ${program}_debian "${MUSIC_CASES_DIR}/${case}.ogg")
      set_tests_properties(stb_vorbis_debian_${debian}_${case} PROPERTIES FIXTURES_REQUIRED music_cases
                           ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1"
                           PASS_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error" LABELS sanitize)
    endif()
  endforeach()
endfunction()
add_stb_cases(stb_open refuses crashes_on huge-comment-count comment-past-memory)
# Finding its place again, the pushdata decoder reads the pages' checksums
# and granule positions, here with top bytes of 128 or more.
add_stb_cases(stb_resync resyncs_on faults_resyncing_on granules-past-2-31)

# The unreadable file needs a user that root's rights do not cover.
add_test(NAME music_unreadable_as_nobody
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/reliability/as_nobody.sh" "${CASE_MUSIC}"
                 $<TARGET_FILE:kydemo_tests> --gtest_filter=MusicAccessTest.AnUnreadableFileGivesMinusOne)
set_tests_properties(music_unreadable_as_nobody PROPERTIES SKIP_RETURN_CODE 77 LABELS reliability)

# Runs of the real program ended at many moments, each on the first free X
# display among KYDEMO_RUN_DISPLAYS.
set(KYDEMO_RUN_DISPLAYS 50-59 CACHE STRING "X displays of the runs ended at chosen moments, as N-M")
set(DEFAULT_MUSIC "${CMAKE_BINARY_DIR}/kydemo.ogg")
set(LONG_MUSIC "${CMAKE_CURRENT_BINARY_DIR}/long-music.ogg")
# add_demo_runs(GROUP [OPTIONS harness options...] [ENVIRONMENT VAR=VALUE...])
function(add_demo_runs group)
  cmake_parse_arguments(PARSE_ARGV 1 run "" "" "OPTIONS;ENVIRONMENT")
  harness_cases(${group} cases)
  foreach(case IN LISTS cases)
    add_test(NAME ${case}
             COMMAND ${HARNESS} ${case} --program $<TARGET_FILE:kydemo> --music "${DEFAULT_MUSIC}"
                     --long-music "${LONG_MUSIC}" --music-cases "${MUSIC_CASES_DIR}" --display ${KYDEMO_RUN_DISPLAYS}
                     ${run_OPTIONS})
    set_tests_properties(${case} PROPERTIES LABELS "reliability;end-to-end" FIXTURES_REQUIRED "music_cases;long_music"
                         PROCESSORS ${REAL_TIME_PROCESSORS} ENVIRONMENT "${run_ENVIRONMENT}")
  endforeach()
endfunction()

if(KYDEMO_SANITIZE)
  set_property(DIRECTORY APPEND PROPERTY LABELS sanitize)
  # Mesa unloads its driver as the process ends, before the leak check, so
  # the driver stays preloaded for its leaks to be known as its own.
  find_file(MESA_SOFTWARE_DRIVER swrast_dri.so PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri" REQUIRED)
  add_demo_runs(sanitize OPTIONS --preload "${MESA_SOFTWARE_DRIVER}" ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/reliability/lsan.supp:print_suppressions=0"
    "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/reliability/tsan.supp:print_suppressions=0")
else()
  add_test(NAME make_long_music
           COMMAND sh -c "[ -f '${LONG_MUSIC}' ] || '${PROJECT_SOURCE_DIR}/scripts/make_music.sh' '${LONG_MUSIC}' 600")
  set_tests_properties(make_long_music PROPERTIES FIXTURES_SETUP long_music LABELS reliability)
  add_demo_runs(reliability)

  # Memcheck of the headless demo and of the sound through miniaudio, also
  # when its sound server goes away; the case that decodes 256 MiB is left
  # to the other builds.
  find_program(VALGRIND valgrind REQUIRED)
  add_test(NAME memcheck_headless_demo_and_sound
           COMMAND "${VALGRIND}" --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
                   --errors-for-leak-kinds=definite,indirect
                   "--suppressions=${CMAKE_CURRENT_SOURCE_DIR}/reliability/valgrind.supp"
                   $<TARGET_FILE:kydemo_tests>
                   "--gtest_filter=RunDemoTest.*:*BadMusicTest*:MusicAccessTest.*:SoundTest.*:MiniaudioTest.*:SoundServerTest.*:-*too_long_undeclared")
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
