# Runs kw_ocr with the arguments ARGS ("|" between them), and checks its exit
# code (EXIT), that its standard error holds EXPECT, and, with ONE_LINE, that
# the error is a single line.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${KW_OCR} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit code ${rc}, expected ${EXIT}\nstdout: ${out}\nstderr: ${err}")
endif()
string(FIND "${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "standard error lacks \"${EXPECT}\":\n${err}")
endif()
if(ONE_LINE)
  string(REGEX MATCHALL "\n" breaks "${err}")
  list(LENGTH breaks n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one line of error, found ${n}:\n${err}")
  endif()
endif()
