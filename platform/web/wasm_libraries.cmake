# zlib, libpng and FreeType built for wasm (scripts/web.sh puts them in the
# cache and passes their folders in PELORA_WASM_PREFIXES), under the names
# the native build gets from pkg-config.
set(PELORA_WASM_PREFIXES "" CACHE STRING "Folders of the wasm zlib, libpng and FreeType")
list(APPEND CMAKE_FIND_ROOT_PATH ${PELORA_WASM_PREFIXES})
find_library(PELORA_WASM_Z NAMES z REQUIRED)
find_library(PELORA_WASM_PNG NAMES png16 REQUIRED)
find_library(PELORA_WASM_FREETYPE NAMES freetype REQUIRED)
find_path(PELORA_WASM_PNG_INCLUDE png.h REQUIRED)
find_path(PELORA_WASM_FREETYPE_INCLUDE ft2build.h PATH_SUFFIXES include/freetype2 freetype2 REQUIRED)

add_library(PkgConfig::PNG INTERFACE IMPORTED)
target_include_directories(PkgConfig::PNG INTERFACE ${PELORA_WASM_PNG_INCLUDE})
target_link_libraries(PkgConfig::PNG INTERFACE ${PELORA_WASM_PNG} ${PELORA_WASM_Z})
add_library(PkgConfig::FREETYPE INTERFACE IMPORTED)
target_include_directories(PkgConfig::FREETYPE INTERFACE ${PELORA_WASM_FREETYPE_INCLUDE})
target_link_libraries(PkgConfig::FREETYPE INTERFACE ${PELORA_WASM_FREETYPE})

add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/compat.h")

# memcpy and memset as single wasm instructions (bulk memory, in every
# browser since 2020) rather than a call out to JavaScript for each block of
# 512 bytes or more, such as every row the picture copies; and the loops
# over whole rows of pixels (clearing, the canvas' colour order) four
# pixels at a time (SIMD, in every browser since 2023).
add_compile_options(-mbulk-memory -msimd128)
add_link_options(-mbulk-memory -msimd128)
