# The layers of the program and the headers each may see.
#
# orvan_layer(NAME FOLDER RECURSE|FLAT [USES...]) declares a layer: the sources and headers of FOLDER
# (with its subfolders, or FLAT without them, for a folder that holds another layer), and the layers it
# uses, each declared before it. A layer sees its own headers and those of every layer it uses, directly
# or through them. The sources are globbed at every build, so a new file joins its folder's layer.
#
# Each layer's sources are compiled against a folder of its own in the build tree that holds links to
# exactly those headers (layer-include/<layer>/<folder>/<name>.h), and never against the checkout's root:
# an include of any other header is "No such file or directory", and the build stops there.

set(ORVAN_LAYERS "")
set(ORVAN_LAYER_VIEWS "${CMAKE_BINARY_DIR}/layer-include")

function(orvan_layer NAME FOLDER MODE)
  if(NOT MODE STREQUAL "RECURSE" AND NOT MODE STREQUAL "FLAT")
    message(FATAL_ERROR "Layer ${NAME}: RECURSE or FLAT, not ${MODE}")
  endif()
  set(VISIBLE ${NAME})
  foreach(USED ${ARGN})
    if(NOT USED IN_LIST ORVAN_LAYERS)
      message(FATAL_ERROR "Layer ${NAME} uses ${USED}, which is not declared below it")
    endif()
    list(APPEND VISIBLE ${ORVAN_LAYER_${USED}_VISIBLE})
  endforeach()
  list(REMOVE_DUPLICATES VISIBLE)
  if(MODE STREQUAL "RECURSE")
    set(GLOB_KIND GLOB_RECURSE)
  else()
    set(GLOB_KIND GLOB)
  endif()
  file(${GLOB_KIND} SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${FOLDER}/*.cpp")
  file(${GLOB_KIND} HEADERS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${FOLDER}/*.h")
  set(ORVAN_LAYERS ${ORVAN_LAYERS} ${NAME} PARENT_SCOPE)
  set(ORVAN_LAYER_${NAME}_USES ${ARGN} PARENT_SCOPE)
  set(ORVAN_LAYER_${NAME}_VISIBLE ${VISIBLE} PARENT_SCOPE)
  set(ORVAN_LAYER_${NAME}_SOURCES ${SOURCES} PARENT_SCOPE)
  set(ORVAN_LAYER_${NAME}_HEADERS ${HEADERS} PARENT_SCOPE)
  set(ORVAN_LAYER_${NAME}_EXCEPTIONS "" PARENT_SCOPE)
  set(ORVAN_LAYER_${NAME}_EXCEPTION_LAYERS "" PARENT_SCOPE)
endfunction()

# A header of a layer above that LAYER still includes, each named (folder/name.h): a known debt,
# listed here so that it stays in sight and nothing else joins it.
function(orvan_layer_exception LAYER)
  set(OWNERS ${ORVAN_LAYER_${LAYER}_EXCEPTION_LAYERS})
  foreach(HEADER ${ARGN})
    set(OWNER "")
    foreach(CANDIDATE ${ORVAN_LAYERS})
      if("${CMAKE_SOURCE_DIR}/${HEADER}" IN_LIST ORVAN_LAYER_${CANDIDATE}_HEADERS)
        set(OWNER ${CANDIDATE})
      endif()
    endforeach()
    if(OWNER STREQUAL "")
      message(FATAL_ERROR "Layer ${LAYER}: no layer holds the excepted header ${HEADER}")
    endif()
    list(APPEND OWNERS ${OWNER})
  endforeach()
  list(REMOVE_DUPLICATES OWNERS)
  set(ORVAN_LAYER_${LAYER}_EXCEPTIONS ${ORVAN_LAYER_${LAYER}_EXCEPTIONS} ${ARGN} PARENT_SCOPE)
  set(ORVAN_LAYER_${LAYER}_EXCEPTION_LAYERS ${OWNERS} PARENT_SCOPE)
endfunction()

# Writes every layer's header folder afresh, so that a header removed or moved leaves no stale link.
function(orvan_layers_done)
  foreach(LAYER ${ORVAN_LAYERS})
    set(VIEW "${ORVAN_LAYER_VIEWS}/${LAYER}")
    file(REMOVE_RECURSE "${VIEW}")
    set(HEADERS "")
    foreach(VISIBLE ${ORVAN_LAYER_${LAYER}_VISIBLE})
      list(APPEND HEADERS ${ORVAN_LAYER_${VISIBLE}_HEADERS})
    endforeach()
    foreach(HEADER ${ORVAN_LAYER_${LAYER}_EXCEPTIONS})
      list(APPEND HEADERS "${CMAKE_SOURCE_DIR}/${HEADER}")
    endforeach()
    foreach(HEADER ${HEADERS})
      file(RELATIVE_PATH RELATIVE "${CMAKE_SOURCE_DIR}" "${HEADER}")
      get_filename_component(FOLDER "${VIEW}/${RELATIVE}" DIRECTORY)
      file(MAKE_DIRECTORY "${FOLDER}")
      file(CREATE_LINK "${HEADER}" "${VIEW}/${RELATIVE}" SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

# Gives a target of LAYER (its library, or a probe) the layer's headers and the layers it uses.
function(orvan_layer_target TARGET LAYER)
  target_include_directories(${TARGET} PRIVATE "${ORVAN_LAYER_VIEWS}/${LAYER}")
  foreach(USED ${ORVAN_LAYER_${LAYER}_USES} ${ORVAN_LAYER_${LAYER}_EXCEPTION_LAYERS})
    target_link_libraries(${TARGET} PUBLIC orvan_${USED})
  endforeach()
endfunction()

# A source compiled as part of LAYER, outside the normal build: tests/layers builds it to show that the
# layer's headers are all it sees.
function(orvan_layer_probe NAME LAYER SOURCE)
  add_library(${NAME} OBJECT EXCLUDE_FROM_ALL ${SOURCE})
  orvan_layer_target(${NAME} ${LAYER})
  target_include_directories(${NAME} PRIVATE ${LIBLINEAR_INCLUDE_DIR})
endfunction()
