# add_fx_plugin(NAME SOURCES src... DEF file.def RC file.rc)
#
# Builds a plug-in exactly as the host loads it: the effect's code and the
# framework in one shared library, with the module descriptor that fxrc
# compiles from the module definition and the resource script. Only the
# exports, the library entry and the descriptor are visible.
function(add_fx_plugin name)
  cmake_parse_arguments(PLUGIN "" "DEF;RC;OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  if(NOT PLUGIN_OUTPUT_DIRECTORY)
    set(PLUGIN_OUTPUT_DIRECTORY ${FX_PLUGIN_OUTPUT_DIRECTORY})
  endif()
  get_filename_component(def ${PLUGIN_DEF} ABSOLUTE)
  get_filename_component(rc ${PLUGIN_RC} ABSOLUTE)
  set(descriptor ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.cpp)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.d)
  add_custom_command(
    OUTPUT ${descriptor}
    COMMAND fxrc --def ${def} --rc ${rc} --out ${descriptor} --depfile ${depfile}
    DEPENDS fxrc ${def} ${rc}
    DEPFILE ${depfile}
    COMMENT "fxrc ${name}"
    VERBATIM)
  add_library(${name} MODULE ${PLUGIN_SOURCES} ${descriptor})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${PLUGIN_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN/.."
    INSTALL_RPATH "$ORIGIN/..")
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,fx_framework>" win16 tslrun)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  fx_plugin_compile_options(${name})
  if(PLUGIN_OUTPUT_DIRECTORY STREQUAL FX_PLUGIN_OUTPUT_DIRECTORY)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/fx)
  endif()
endfunction()

# The compile options every plug-in object needs: module globals must be
# private to each loaded copy so that unloading gives fresh statics.
function(fx_plugin_compile_options target)
  target_compile_options(${target} PRIVATE -fno-gnu-unique -fvisibility=hidden -fvisibility-inlines-hidden)
endfunction()
