# Start-up on a database file that is not a database: every entry point exits non-zero with
# the step, the path and the reason, and the file is left byte-for-byte unchanged.
set(dir ${CMAKE_CURRENT_BINARY_DIR}/startup-test-data)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/databases)
set(junk ${dir}/databases/note.db)
file(WRITE ${junk} "This is a diary written by hand, not a database.\n")
file(SHA256 ${junk} before)

execute_process(COMMAND ${ORVALEN} --data-dir ${dir} --screenshot ${dir}/shot.png
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(rc EQUAL 0)
  message(FATAL_ERROR "the window started on a file that is not a database")
endif()
if(NOT err MATCHES "Opening the database" OR NOT err MATCHES "note.db" OR NOT err MATCHES "not a database")
  message(FATAL_ERROR "the start-up message does not name the step, the path and the reason: ${err}")
endif()
if(EXISTS ${dir}/shot.png)
  message(FATAL_ERROR "a window was shown although start-up failed")
endif()

execute_process(COMMAND ${ORVALEN} --data-dir ${dir} info RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "not a database")
  message(FATAL_ERROR "info accepted a file that is not a database: ${rc} ${err}")
endif()

file(SHA256 ${junk} after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the file that is not a database was changed")
endif()
file(REMOVE_RECURSE ${dir})
