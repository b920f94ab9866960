# The layering check's view of the build: every target defined under src/, in the order the
# folders are configured (the order of src/CMakeLists.txt), with its folder, sources, include
# folders and the targets it links. scripts/check-layering.py reads it; CTest runs the check.
#
#   halmora_write_layering_manifest(<file>)
#       Writes one line per target: name, type, folder (from the source root), public links,
#       private links, sources and interface include folders, separated by tabs; lists are
#       separated by ";".

# Names of targets only: generator expressions are dropped, except that $<LINK_ONLY:x> (a private
# link of a static library as its users see it) is dropped too, so what is left is public.
function(_halmora_layering_names out)
  set(names "")
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^\\$<" OR NOT TARGET "${item}")
      continue()
    endif()
    list(APPEND names "${item}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(halmora_write_layering_manifest file)
  _halmora_targets_below("${PROJECT_SOURCE_DIR}/src" targets)  # cmake/Halmora.cmake
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
    set(all "")
    set(public "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(all ${target} LINK_LIBRARIES)
    endif()
    if(NOT type STREQUAL "EXECUTABLE")
      get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
    endif()
    _halmora_layering_names(all ${all})
    _halmora_layering_names(public ${public})
    set(private ${all})
    if(public)
      list(REMOVE_ITEM private ${public})
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      set(sources "")
    endif()
    set(relative_sources "")
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE absolute)
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${absolute}")
      list(APPEND relative_sources "${relative}")
    endforeach()
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set(relative_includes "")
    foreach(include IN LISTS includes)
      if(include MATCHES "^\\$<" OR NOT include)
        continue()
      endif()
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${include}")
      list(APPEND relative_includes "${relative}")
    endforeach()
    string(APPEND lines
      "${target}\t${type}\t${folder}\t${public}\t${private}\t${relative_sources}\t${relative_includes}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${lines}")
endfunction()

# Every header of the named libraries must compile on its own (include what it uses): each gets
# a translation unit of its own that includes only it, checked (parsed, no code generated) with
# the library's include folders, definitions and warnings in an object library
# <library>_header_check. A library's headers are those of its folder and of its
# sub-folders that are neither tests nor libraries of their own. Names of libraries that do not
# exist (yet) are skipped.
function(halmora_header_check)
  foreach(library IN LISTS ARGN)
    if(NOT TARGET ${library})
      continue()
    endif()
    get_target_property(dir ${library} SOURCE_DIR)
    file(GLOB headers "${dir}/*.h")
    file(GLOB subdirs LIST_DIRECTORIES true "${dir}/*")
    foreach(sub IN LISTS subdirs)
      get_filename_component(name "${sub}" NAME)
      if(IS_DIRECTORY "${sub}" AND NOT name STREQUAL "tests" AND NOT EXISTS "${sub}/CMakeLists.txt")
        file(GLOB_RECURSE sub_headers "${sub}/*.h")
        list(APPEND headers ${sub_headers})
      endif()
    endforeach()
    set(units "")
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${header}")
      string(REGEX REPLACE "\\.h$" ".cpp" unit "${CMAKE_BINARY_DIR}/header_check/${rel}")
      file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"${rel}\"\n")
      list(APPEND units "${unit}")
    endforeach()
    if(NOT units)
      continue()
    endif()
    add_library(${library}_header_check OBJECT ${units})
    # Only the parse matters: -fsyntax-only, without the sanitizers and the fuzzers' coverage
    # (no code is generated). -g0 too: with debug information asked for, ccache hashes the build
    # folder (the prefix map that hides it is not passed here), so no other clone would hit. The launcher (cmake/syntax-check.sh) creates the empty object the
    # build waits for and puts ccache in depend mode; ccache caches the check (its diagnostics
    # and dependency file) across folders.
    set_target_properties(${library}_header_check PROPERTIES UNITY_BUILD OFF AUTOMOC OFF
      COMPILE_OPTIONS "-fsyntax-only;-g0"
      CXX_COMPILER_LAUNCHER "${HALMORA_CMAKE_DIR}/syntax-check.sh;${CMAKE_CXX_COMPILER_LAUNCHER}")
    if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
      set_target_properties(${library}_header_check PROPERTIES
        CXX_COMPILER_LAUNCHER "${HALMORA_CMAKE_DIR}/syntax-check.sh")
    endif()
    # The library's own links too, for the include folders its sources see; imported targets
    # that are not visible from here (found in the library's folder only) are left out.
    get_target_property(links ${library} LINK_LIBRARIES)
    set(usable "")
    foreach(link IN LISTS links)
      if(TARGET "${link}" OR NOT link MATCHES "::")
        list(APPEND usable "${link}")
      endif()
    endforeach()
    target_link_libraries(${library}_header_check PRIVATE ${library} ${usable})
  endforeach()
endfunction()
