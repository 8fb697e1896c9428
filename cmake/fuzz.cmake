# Configures and builds the fuzz targets of fuzz/ with clang into BIN (kept apart from the
# program's build, which clang and the sanitizers would slow down).
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC}/fuzz -B ${BIN} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
                        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz targets failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} -j2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed")
endif()
