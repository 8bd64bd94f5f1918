# vqx_add_plugin(<Deliverable> <unit source> [DONE] [ROUTINES <family sources>...])
# Builds one plug-in library from its indicator unit, the host interface and
# the family routines it compiles in. Each shared source is compiled once per
# build and its object linked into every plug-in that names it. On 32-bit
# Windows the export definitions (names, ordinals, the record as DATA) are
# generated here.
set(VQX_HOST_INTERFACE_DIR ${CMAKE_CURRENT_LIST_DIR}/../host-interface)
set(VQX_PLUGINS_DIR ${CMAKE_CURRENT_LIST_DIR}/../plugins)
set_property(GLOBAL PROPERTY VQX_PLUGINS "")

# What every piece of plug-in code is compiled with.
function(vqx_plugin_code target)
  target_include_directories(${target} PRIVATE ${VQX_HOST_INTERFACE_DIR} ${ARGN})
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden -fno-gnu-unique)
  endif()
endfunction()

# The object of one shared source, made once.
function(vqx_shared_object source out)
  get_filename_component(source ${source} ABSOLUTE)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
  string(MAKE_C_IDENTIFIER "vqx_obj_${rel}" target)
  if(NOT TARGET ${target})
    add_library(${target} OBJECT ${source} ${ARGN})
    file(GLOB family_dirs LIST_DIRECTORIES true ${VQX_PLUGINS_DIR}/*)
    list(FILTER family_dirs EXCLUDE REGEX "CMakeLists.txt$")
    vqx_plugin_code(${target} ${family_dirs})
  endif()
  set(${out} $<TARGET_OBJECTS:${target}> PARENT_SCOPE)
endfunction()

function(vqx_exports_object done out)
  if(done)
    set(target vqx_obj_exports_with_done)
  else()
    set(target vqx_obj_exports)
  endif()
  if(NOT TARGET ${target})
    add_library(${target} OBJECT ${VQX_HOST_INTERFACE_DIR}/PluginExports.cpp)
    vqx_plugin_code(${target})
    if(done)
      target_compile_definitions(${target} PRIVATE VQX_HAS_DONE=1)
    endif()
  endif()
  set(${out} $<TARGET_OBJECTS:${target}> PARENT_SCOPE)
endfunction()

function(vqx_add_plugin name unit)
  cmake_parse_arguments(ARG "DONE" "" "ROUTINES" ${ARGN})
  set(objects)
  set(dirs)
  vqx_shared_object(${VQX_HOST_INTERFACE_DIR}/IndicatorInterfaceUnit.cpp interface)
  vqx_exports_object("${ARG_DONE}" exports)
  list(APPEND objects ${interface} ${exports})
  foreach(routine ${ARG_ROUTINES})
    vqx_shared_object(${routine} object)
    list(APPEND objects ${object})
    get_filename_component(dir ${routine} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES objects)
  get_filename_component(unit_dir ${unit} DIRECTORY)
  list(REMOVE_DUPLICATES dirs)

  add_library(${name} SHARED ${unit} ${objects})
  vqx_plugin_code(${name} ${unit_dir} ${dirs})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(WIN32)
    if(ARG_DONE)
      set(lifecycle "  Done @7\n  Init @8\n")
    else()
      set(lifecycle "  Init @7\n")
    endif()
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    file(WRITE ${def}
      "LIBRARY \"${name}.dll\"\nEXPORTS\n"
      "  ReplaceStr=ReplaceStr@8 @3\n"
      "  IntrfProcsRec @4 DATA\n"
      "  OnParamsChange @5\n"
      "  Calculate=Calculate@4 @6\n"
      "${lifecycle}")
    target_sources(${name} PRIVATE ${def})
    set_target_properties(${name} PROPERTIES SUFFIX ".dll")
  else()
    set_target_properties(${name} PROPERTIES SUFFIX ".so")
    if(NOT VQX_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY VQX_PLUGINS ${name})
endfunction()
