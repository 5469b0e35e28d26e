# Runs one fuzz program for SECONDS seconds on a fresh copy of its corpus in WORK, with
# libFuzzer's figures at the end of WORK/log; fails when the program reports a fault. The
# inputs that show a fault are kept in WORK/artifacts.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/artifacts)
file(COPY ${CORPUS}/ DESTINATION ${WORK}/corpus)
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -print_final_stats=1
            -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
    OUTPUT_FILE ${WORK}/log ERROR_FILE ${WORK}/log
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(GLOB found ${WORK}/artifacts/*)
    file(STRINGS ${WORK}/log faults REGEX "ERROR: |runtime error|^BROKEN")
    message(FATAL_ERROR "${FUZZER} failed (${result}): ${faults}\ninputs: ${found}\nlog: ${WORK}/log")
endif()
