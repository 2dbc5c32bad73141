# Include directories that hold only the headers that a target offers. Includes are written from
# the top of the repository ("platform/crt/crt.h"), so one include path at the top would let any
# file reach any header. Instead each folder's headers are staged, as links to the sources, in a
# folder of their own in the build tree, and a target's include path is its own folders and those
# of the targets that it links: a header of a layer above, or one inside another facility, is not
# found, and the file that includes it does not compile.

# Adds the headers (paths from the current source folder) to TARGET's include path with SCOPE:
# PUBLIC or INTERFACE for what the targets that link it may include, PRIVATE for its own. They
# are staged at their paths from the top of the repository, or with AS PREFIX at PREFIX/NAME.
# One call for each target, scope, folder and prefix: the staging folder is made again each time,
# so a header taken off the list is gone from it too.
function(kalvinor_headers target scope)
  cmake_parse_arguments(ARG "" "AS" "" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${target}.${scope}.${folder}" name)
  if(ARG_AS)
    string(APPEND name ".${ARG_AS}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS ARG_UNPARSED_ARGUMENTS)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${target}: no header ${source}")
    endif()
    if(ARG_AS)
      get_filename_component(file ${header} NAME)
      set(staged ${root}/${ARG_AS}/${file})
    else()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
      set(staged ${root}/${relative})
    endif()
    get_filename_component(staged_folder ${staged} DIRECTORY)
    file(MAKE_DIRECTORY ${staged_folder})
    file(CREATE_LINK ${source} ${staged} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
