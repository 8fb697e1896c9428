# Runs one fuzz target for SECONDS over its committed seeds. Inputs it finds go to a scratch
# folder, never into the seeds; a fault leaves its input in ARTIFACTS and fails the test.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${ARTIFACTS})
execute_process(COMMAND ${TARGET} -max_total_time=${SECONDS} -timeout=25 -rss_limit_mb=2560
                        -artifact_prefix=${ARTIFACTS}/ -print_final_stats=1 ${WORK} ${SEEDS}
                RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${WORK})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} found a fault (exit ${rc}); its input is in ${ARTIFACTS}")
endif()
