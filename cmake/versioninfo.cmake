# SPDX-License-Identifier: LGPL-2.1-or-later
# qisong_version_info(TARGET DESCRIPTION): gives a Windows program or
# library its version resource (VERSIONINFO), which Explorer's properties
# and the programs list show: the project's version, the product name, the
# licence and what the file is. Does nothing outside the Windows build.
# Cached, so that the release script reads them as the build has them.
set(QISONG_PRODUCT_NAME "qisong 青松" CACHE INTERNAL "The product name of the version resources")
set(QISONG_LICENCE "LGPL-2.1-or-later: GNU LGPL version 2.1 or later" CACHE INTERNAL "The licence")
if(WIN32)
  enable_language(RC)
  # The resource scripts are UTF-8; the strings go in as UTF-16.
  set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")
endif()

function(qisong_version_info target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(VERSION_FILE_TYPE VFT_DLL)
  else()
    set(VERSION_FILE_TYPE VFT_APP)
  endif()
  set(VERSION_DESCRIPTION "${description}")
  set(VERSION_INTERNAL_NAME "${target}")
  set(VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  if(PROJECT_VERSION_PATCH)
    set(VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  endif()
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc.in)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/versioninfo.rc.in ${configured} @ONLY)
  # The file name is known only at generation time.
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  file(GENERATE OUTPUT ${rc} INPUT ${configured})
  target_sources(${target} PRIVATE ${rc})
endfunction()
