# SPDX-License-Identifier: GPL-2.0-or-later
# nlohmann-json, the one JSON library of the project: Debian's header-only
# package nlohmann-json3-dev, as the target nlohmann_json::nlohmann_json.
#
# A native build takes the package's own CMake files. A cross build must not
# search /usr/include (the host's C library would stand in for the target's),
# so it is given a folder of its own in the build tree that holds nothing but
# a link to the library's headers.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.10 REQUIRED CONFIG)
  return()
endif()

find_path(JT605FW_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp
          PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "The folder that holds nlohmann/json.hpp (nlohmann-json3-dev)")
if(NOT JT605FW_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/deps.sh)")
endif()
set(nlohmann_include ${CMAKE_BINARY_DIR}/nlohmann-json/include)
file(MAKE_DIRECTORY ${nlohmann_include})
file(CREATE_LINK ${JT605FW_NLOHMANN_JSON_INCLUDE}/nlohmann ${nlohmann_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_include})
