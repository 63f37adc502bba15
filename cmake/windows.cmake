# The libraries of the Windows build (cmake/mingw-w64-x86_64.cmake), all
# static, under the target names the Linux build gets from pkg-config.
# Windows has no fontconfig: faces are looked up in its fonts folder.

# Static archives only: an import library found first would tie the .exe
# to a DLL that Windows does not have.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

find_package(PkgConfig REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)

# SDL's pkg-config file would also rename main and make every program a GUI
# one; its CMake package gives the library alone.
find_package(SDL2 REQUIRED CONFIG)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_LINK_LIBRARIES SDL2::SDL2-static
  INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)

# Paths compiled into the tests, as the programs under Wine see them.
if(NOT DEFINED PELORA_HOST_DRIVE)
  set(PELORA_HOST_DRIVE "")
endif()

enable_language(RC)

# What every Windows program of ours gets compiled in: the UTF-8 manifest and
# binary standard streams (platform/windows/). Given to each executable
# itself, since an object with no symbol anybody needs would stay behind in
# a static library. Called once at the end of the top CMakeLists.txt.
function(pelora_windows_programs)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE
          ${CMAKE_SOURCE_DIR}/platform/windows/program.rc
          ${CMAKE_SOURCE_DIR}/platform/windows/binary_stdio.cpp)
      endif()
    endforeach()
  endwhile()
  # The game is a windowed program: no console comes up with it.
  set_target_properties(pelora PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
