# The program for 64-bit Windows, cross-built with mingw-w64. freeglut and
# the C, C++ and thread runtimes are linked in statically, so the program
# needs only the system's own DLLs; it is a GUI program without a console.
set(FreeGLUT_DIR "${PROJECT_SOURCE_DIR}/build-win/deps/freeglut/lib/cmake/FreeGLUT"
    CACHE PATH "freeglut for Windows, built static by scripts/setup.sh")
find_package(FreeGLUT 3.4 REQUIRED CONFIG)

# Keeps the Windows headers from defining min and max and from declaring
# PlaySound, which would rename the program's own PlaySound.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# timing.cpp sets the timer resolution through winmm.
target_link_libraries(kyplatform PUBLIC winmm)

target_sources(kywindow PRIVATE platform/system_keys_win32.cpp)
target_link_libraries(kywindow PRIVATE FreeGLUT::freeglut_static)
set_target_properties(kydemo PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(kydemo PRIVATE -static -s)
