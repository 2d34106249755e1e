# rdk_layer(<folder> SOURCES <file>... [USES <library>...])
# Builds the src/ folder of the current list file as the static library roamdesk_<folder>.
# Its headers are found as "<folder>/<name>.h" only by the targets that link it: the library's
# include root is a folder of the build tree that holds one link, to this source folder alone.
# An include that reaches a layer the target does not link therefore finds no file, so the build,
# not a reviewer, keeps the layers' order.
function(rdk_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  add_library(roamdesk_${folder} STATIC ${arg_SOURCES})
  target_include_directories(roamdesk_${folder} PUBLIC ${root})
  target_link_libraries(roamdesk_${folder} PUBLIC ${arg_USES})
  set_property(GLOBAL APPEND PROPERTY RDK_LAYERS roamdesk_${folder})
endfunction()
