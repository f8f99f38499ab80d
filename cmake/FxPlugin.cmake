# add_fx_plugin(NAME SOURCES src... [OUTPUT_DIRECTORY dir])
#
# Builds a plug-in exactly as the host loads it from the folder NAME beside
# the calling CMakeLists.txt (effects/NAME; the calling folder itself when
# there is no such folder, as for the tests' probe): SOURCES (relative to that
# folder), NAME.def and NAME.rc there, and what every plug-in shares: the
# framework, libwin16, libtslrun and the help cursor the resource script
# names. fxrc compiles the module definition and the resources into a module
# descriptor; only the exports, the library entry and the descriptor are
# visible.
#
# The effect's code is also a static library; fx_effect_NAME links it with the
# framework for its tests. An effect (built into the plug-in folder) is installed and
# listed in the global property FX_EFFECTS, from which fx gathers the effects'
# option rows (NAME/NAME_options.h) and the tests find the effects; a plug-in
# built into another OUTPUT_DIRECTORY (the tests' probe) is neither.
function(add_fx_plugin name)
  cmake_parse_arguments(PLUGIN "" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  if(PLUGIN_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_fx_plugin(${name}): unknown arguments ${PLUGIN_UNPARSED_ARGUMENTS}")
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  if(NOT IS_DIRECTORY ${dir})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(is_effect TRUE)
  if(PLUGIN_OUTPUT_DIRECTORY)
    set(is_effect FALSE)
  else()
    set(PLUGIN_OUTPUT_DIRECTORY ${FX_PLUGIN_OUTPUT_DIRECTORY})
  endif()
  list(TRANSFORM PLUGIN_SOURCES PREPEND ${dir}/)

  # The effect's code alone, then fx_effect_NAME for tests: the code and the
  # framework as one group, since each names the other (the framework's
  # activation calls the effect's DlgProc and _FXPROCESS).
  add_library(fx_effect_${name}_code STATIC ${PLUGIN_SOURCES})
  # An effect sees its own folder, the option rows' shape, the framework
  # and the platform; the tests' plug-ins see the tree.
  if(is_effect)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    fx_include_root(fx_effect_${name}_code PRIVATE ${folder} effects/option_rows.h)
    foreach(lib fx_framework win16 tslrun_import)
      target_include_directories(fx_effect_${name}_code PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
  else()
    target_include_directories(fx_effect_${name}_code PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  fx_plugin_compile_options(fx_effect_${name}_code)
  add_library(fx_effect_${name} INTERFACE)
  target_link_libraries(fx_effect_${name} INTERFACE
    "$<LINK_GROUP:RESCAN,fx_effect_${name}_code,fx_framework>" win16 tslrun_import)

  set(descriptor ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.cpp)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.d)
  add_custom_command(
    OUTPUT ${descriptor}
    COMMAND fxrc --def ${dir}/${name}.def --rc ${dir}/${name}.rc --out ${descriptor} --depfile ${depfile}
    DEPENDS fxrc ${dir}/${name}.def ${dir}/${name}.rc
    DEPFILE ${depfile}
    COMMENT "fxrc ${name}"
    VERBATIM)
  add_library(${name} MODULE ${descriptor})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${PLUGIN_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN/.."
    INSTALL_RPATH "$ORIGIN/${FX_PLUGIN_TO_LIBDIR}")
  # The descriptor names every export, so the framework's objects come in as
  # needed; all of the effect's code does.
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,fx_effect_${name}_code>" fx_framework)
  # Sanitizer runtimes are linked into executables only, so a fuzz build's
  # plug-ins leave their symbols to the program that loads them.
  if(NOT FX_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  # The plug-in's own calls (the framework naming the effect's DlgProc) bind
  # inside it: a program that loads it and defines a function of the same
  # name must not take its place.
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  fx_plugin_compile_options(${name})
  if(is_effect)
    install(TARGETS ${name} LIBRARY DESTINATION ${FX_INSTALL_PLUGINDIR})
    set_property(GLOBAL APPEND PROPERTY FX_EFFECTS ${name})
  endif()
endfunction()

# The compile options every plug-in object needs: module globals must be
# private to each loaded copy so that unloading gives fresh statics. The row
# kernels are written for the vectorizer, which -O2 (RelWithDebInfo, and
# distributions' packaging flags) runs only for the cheapest loops: plug-in
# code is built at -O3 in every build type but Debug, after the type's own
# flags so that it wins.
function(fx_plugin_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique> -fvisibility=hidden -fvisibility-inlines-hidden
                         $<$<NOT:$<CONFIG:Debug>>:-O3>)
endfunction()
