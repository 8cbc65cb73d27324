# ThreadSanitizer for a build folder of its own: scripts/test configures it with
#   -DCMAKE_PROJECT_INCLUDE=tests/sanitizer/thread.cmake
# and builds only the suites that run threads. A function with target_clones gets a resolver that the
# dynamic loader calls before ThreadSanitizer's runtime is initialised; instrumented, its function
# entry would read the runtime's thread state and crash the program before main. The files holding
# such functions are built without function entry and exit instrumentation (their memory accesses
# are still checked; only their frames are missing from the stacks of a report).
add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
add_link_options(-fsanitize=thread)

function(frimble_thread_sanitizer_resolvers)
  foreach(source platform/formats/JpegImage.cpp platform/pixels/PictureShrink.cpp)
    get_filename_component(folder ${PROJECT_SOURCE_DIR}/${source} DIRECTORY)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} DIRECTORY ${folder}
      PROPERTIES COMPILE_OPTIONS "--param=tsan-instrument-func-entry-exit=0")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL frimble_thread_sanitizer_resolvers)
