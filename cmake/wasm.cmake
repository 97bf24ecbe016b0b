# WebAssembly: two engines from the same sources, for Node and for browsers (`make wasm`, with
# emcmake). Included by CMakeLists.txt when the compiler is Emscripten.
#
#   quentar-pthreads  threads on shared memory (DuzidozMode searches on up to four); the engine's
#                     main runs on a thread of its own, so the host's thread stays free to pass
#                     input during a search. Node, or a cross-origin isolated page.
#   quentar-asyncify  one thread, no shared memory: a wait for input suspends the engine and a
#                     search lets the host's events run now and then. Any page.
#
# Each is a classic script (a factory: QuentarPthreads / QuentarAsyncify) beside its .wasm, loaded
# by js/host.js in Node or in a browser Worker.

list(FILTER QUENTAR_SOURCES EXCLUDE REGEX "_(posix|windows)\\.cpp$")
set(wasm_sources ${QUENTAR_SOURCES} ${CMAKE_SOURCE_DIR}/src/engine/main.cpp)

# The material table and the other start-up tables, the 128 MB transposition table and the pawn
# hash fit in the first heap; larger tables grow it, up to 2 GB (tables up to 1 GB).
set(wasm_link_options
  -sMODULARIZE=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=192MB -sMAXIMUM_MEMORY=2GB
  -sTOTAL_STACK=4MB
  -sFILESYSTEM=0
  -sENVIRONMENT=web,worker,node
  -sEXPORTED_FUNCTIONS=_main,_quentar_input_ring
  # A library must not end the host process or take over its error handlers (js/host.js ends
  # the engine).
  -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0
  # The end of the runtime is the end of the engine, reported to the host.
  -sEXIT_RUNTIME=1
  --js-library ${CMAKE_SOURCE_DIR}/src/platform/output_wasm.js)

function(quentar_wasm_engine name export_name threads)
  set(sources ${wasm_sources})
  if(threads)
    # The background job runs on a thread of its own here.
    list(FILTER sources EXCLUDE REGEX "/background_wasm\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "/background\\.cpp$")
  endif()
  add_executable(${name} ${sources})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/output_wasm.js)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES SUFFIX ".js")
  target_compile_options(${name} PRIVATE -mbulk-memory)
  target_link_options(${name} PRIVATE ${wasm_link_options} -sEXPORT_NAME=${export_name})
  if(threads)
    target_compile_options(${name} PRIVATE -pthread)
    # Threads made ready before main starts (a thread made later waits for its Worker): the
    # engine's main and the background job by default; js/host.js asks for the fill's helper
    # and one per search thread.
    target_link_options(${name} PRIVATE -pthread -sPROXY_TO_PTHREAD=1
      -sDEFAULT_PTHREAD_STACK_SIZE=4MB "-sPTHREAD_POOL_SIZE=Module.quentarPoolSize||2")
  else()
    # A suspension unwinds the whole search stack into this buffer.
    target_link_options(${name} PRIVATE -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=1048576)
  endif()
endfunction()

quentar_wasm_engine(quentar-pthreads QuentarPthreads ON)
quentar_wasm_engine(quentar-asyncify QuentarAsyncify OFF)

# The hosts beside the builds: build-wasm/quentar.mjs is the engine as a Node program.
foreach(file host.js node-engine.mjs quentar.mjs index.mjs worker.js)
  configure_file(${CMAKE_SOURCE_DIR}/js/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
endforeach()
