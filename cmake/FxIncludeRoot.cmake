# fx_include_root(TARGET SCOPE PATH...)
#
# Includes are written from the project root ("host/run/effect_run.h"), but
# a target reaches only what its own layer and the targets it links give:
# each call makes an include folder in the build tree holding only PATHs
# (folders or files of the tree, linked at their paths from the root) and
# gives it to TARGET at SCOPE. An include of anything else fails to compile.
function(fx_include_root target scope)
  string(TOLOWER ${scope} kind)
  set(root ${CMAKE_BINARY_DIR}/include/${target}/${kind})
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "fx_include_root(${target}): no ${path} in the tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
