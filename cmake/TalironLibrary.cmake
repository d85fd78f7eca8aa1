# Each folder under src/ is one library (or program) with an include root of
# its own: build/include/<folder>/<folder> is a link to the folder, so
# "#include "merge/GroupCheck.h"" resolves only for targets that link the
# library of merge/. scripts/check-layers.sh checks the same rule without a
# build.
function(taliron_include_root target scope)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
