# vqx_add_plugin(<Deliverable> <unit source> [DONE] [ROUTINES <family sources>...])
# Builds one plug-in library from its indicator unit, the host interface and
# the family routines it compiles in. On 32-bit Windows the export
# definitions (names, ordinals, the record as DATA) are generated here.
set(VQX_HOST_INTERFACE_DIR ${CMAKE_CURRENT_LIST_DIR}/../host-interface)
set_property(GLOBAL PROPERTY VQX_PLUGINS "")

function(vqx_add_plugin name unit)
  cmake_parse_arguments(ARG "DONE" "" "ROUTINES" ${ARGN})
  add_library(${name} SHARED
    ${unit} ${ARG_ROUTINES}
    ${VQX_HOST_INTERFACE_DIR}/IndicatorInterfaceUnit.cpp
    ${VQX_HOST_INTERFACE_DIR}/PluginExports.cpp)
  target_include_directories(${name} PRIVATE ${VQX_HOST_INTERFACE_DIR})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(ARG_DONE)
    target_compile_definitions(${name} PRIVATE VQX_HAS_DONE=1)
  endif()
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
    target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden -fno-gnu-unique)
    if(NOT VQX_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY VQX_PLUGINS ${name})
endfunction()
