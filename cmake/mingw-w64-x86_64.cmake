# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the posix
# threading flavour), the programs run under Wine.
#
# The folders of cross-built libraries (SDL2, libpng, FreeType, GoogleTest)
# come in CMAKE_FIND_ROOT_PATH, each an install prefix; scripts/windows.sh
# passes them. Their pkg-config files are the only ones looked at.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${triplet})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# try_compile projects read this file again and need the same roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_FIND_ROOT_PATH)

set(pkg_dirs "")
foreach(root ${CMAKE_FIND_ROOT_PATH})
  list(APPEND pkg_dirs ${root}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkg_dirs "${pkg_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
# Static libraries bring their own dependencies with them.
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")

# Everything into the .exe: without -static the linker takes zlib's import
# library and the compiler's runtime DLLs, none of which Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest (and GoogleTest's test discovery) run the programs through Wine;
# wine64 itself, since Debian's wine wrapper complains without 32-bit Wine.
find_program(PELORA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PELORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELORA_WINE})
endif()
# Wine shows the host's file system as drive Z:, so a host path baked into
# a test reaches the same file from any working directory.
set(PELORA_HOST_DRIVE "Z:")
