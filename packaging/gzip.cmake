# Compresses INPUT into OUTPUT with `gzip -9n`: the most compact form, with
# no file name and no time stamp inside, so the same input always gives the
# same bytes. Run as: cmake -DGZIP=... -DINPUT=... -DOUTPUT=... -P gzip.cmake
execute_process(COMMAND "${GZIP}" -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip -9n ${INPUT} failed: ${status}")
endif()
