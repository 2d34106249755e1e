# cmake -DCXX=<compiler> -DHEADER=<folder/name.h> -DEXPECT=found|missing -DINCLUDES=<dir|dir...> -P include_check.cmake
# Preprocesses a translation unit that includes HEADER with the include folders INCLUDES and
# fails unless the header is found, or, with EXPECT=missing, unless the header itself (not
# something it includes) is the one reported missing.
string(REPLACE "|" ";" dirs "${INCLUDES}")
list(TRANSFORM dirs PREPEND "-I")
execute_process(
  COMMAND ${CXX} -std=c++20 -E -x c++ -include ${HEADER} ${dirs} /dev/null -o /dev/null
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
string(REGEX MATCH "[^\n]*fatal error:[^\n]*" fatal "${errors}")
string(FIND "${fatal}" "${HEADER}" names_header)
if(EXPECT STREQUAL "found" AND NOT status EQUAL 0)
  message(FATAL_ERROR "\"${HEADER}\" should be reachable:\n${errors}")
elseif(EXPECT STREQUAL "missing" AND (status EQUAL 0 OR names_header EQUAL -1))
  message(FATAL_ERROR "\"${HEADER}\" should be out of reach; the preprocessor said:\n${errors}")
endif()
