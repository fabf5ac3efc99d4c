# Reliability: the bare decoder on crafted files, the unreadable file as
# another user, the real program under X, memcheck and the fuzz campaign.

set(MUSIC_CASES_DIR "${CMAKE_CURRENT_BINARY_DIR}/music-cases")
add_test(NAME make_music_cases
         COMMAND make_music_cases "${MUSIC_CASES_DIR}" "${CASE_MUSIC}" "${CASE_SILENCE}")
set_tests_properties(make_music_cases PROPERTIES FIXTURES_SETUP music_cases LABELS reliability)

# stb_vorbis alone, as Debian ships it and as the program builds it.
add_executable(stb_open_patched stb_open.c)
target_include_directories(stb_open_patched PRIVATE "${STB_INCLUDE_DIR}")
add_dependencies(stb_open_patched stb_vorbis_patched)
add_executable(stb_open_debian stb_open.c)
target_include_directories(stb_open_debian PRIVATE "${STB_SOURCE_DIR}")
foreach(tool stb_open_patched stb_open_debian)
  set_source_files_properties(stb_open.c PROPERTIES COMPILE_OPTIONS "-w")
  target_link_libraries(${tool} PRIVATE m)
endforeach()
