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
  target_compile_definitions(${name} PRIVATE QUENTAR_VERSION="${PROJECT_VERSION}")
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

# The hosts beside the builds, and the npm package's manifest: build-wasm/quentar.mjs is the
# engine as a Node program, and `npm pack` in build-wasm makes the package (make package).
foreach(file host.js node-engine.mjs quentar.mjs index.mjs worker.js package.json README.md)
  configure_file(${CMAKE_SOURCE_DIR}/js/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
endforeach()

# The tests (make test-wasm, after make web and make package): the bench signature, the UCI
# sessions and a fuzz sample under Node, for each build; the packed package; the page in headless
# Chromium, isolated (threads build) and not (Asyncify build).
enable_testing()
find_package(Python3 3.11 COMPONENTS Interpreter)
find_program(NODE_EXECUTABLE node)
if(NOT Python3_FOUND OR NOT NODE_EXECUTABLE)
  message(FATAL_ERROR "The WebAssembly tests need Python 3.11 or later and Node (sudo apt-get install python3 nodejs).")
endif()
set(QUENTAR_WASM_FUZZ_CASES 20 CACHE STRING "Cases of the fuzz sample under Node, for each build")
set(engine_mjs ${CMAKE_BINARY_DIR}/quentar.mjs)
file(GLOB session_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/sessions/*.session)
foreach(build pthreads asyncify)
  set(env QUENTAR_WASM_BUILD=${build})
  add_test(NAME wasm.${build}.bench.signature
    COMMAND ${CMAKE_COMMAND} -DBINARY=${engine_mjs} -DSIGNATURE=${CMAKE_SOURCE_DIR}/tests/bench_signature
      -P ${CMAKE_SOURCE_DIR}/tests/bench_signature.cmake)
  foreach(session ${session_files})
    get_filename_component(session_name ${session} NAME_WE)
    add_test(NAME wasm.${build}.session.${session_name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/sessions/run_sessions.py
        --launcher ${NODE_EXECUTABLE} --binary ${engine_mjs} ${session})
  endforeach()
  add_test(NAME wasm.${build}.fuzz.regressions
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/fuzz/uci_fuzz.py --launcher ${NODE_EXECUTABLE}
      --binary ${engine_mjs} --replay ${CMAKE_SOURCE_DIR}/tests/fuzz/regressions)
  add_test(NAME wasm.${build}.fuzz.short
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/fuzz/uci_fuzz.py --launcher ${NODE_EXECUTABLE}
      --binary ${engine_mjs} --cases ${QUENTAR_WASM_FUZZ_CASES} --seed wasm-${build})
  set(build_tests wasm.${build}.bench.signature wasm.${build}.fuzz.regressions wasm.${build}.fuzz.short)
  foreach(session ${session_files})
    get_filename_component(session_name ${session} NAME_WE)
    list(APPEND build_tests wasm.${build}.session.${session_name})
  endforeach()
  set_tests_properties(${build_tests} PROPERTIES ENVIRONMENT ${env} TIMEOUT 600)
  # It runs one engine per usable core.
  set_tests_properties(wasm.${build}.fuzz.short PROPERTIES PROCESSORS 2)
endforeach()

file(READ ${CMAKE_SOURCE_DIR}/js/package.json package_manifest)
string(JSON package_version GET ${package_manifest} version)
add_test(NAME wasm.package
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/wasm/package_test.mjs
    ${CMAKE_BINARY_DIR}/quentar-${package_version}.tgz)
add_test(NAME wasm.page.isolated
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/wasm/page_test.mjs
    --screenshot ${CMAKE_BINARY_DIR}/page-isolated.png ${CMAKE_BINARY_DIR}/web)
add_test(NAME wasm.page.plain
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/wasm/page_test.mjs --no-isolation
    --screenshot ${CMAKE_BINARY_DIR}/page-plain.png ${CMAKE_BINARY_DIR}/web)
set_tests_properties(wasm.package wasm.page.isolated wasm.page.plain PROPERTIES TIMEOUT 300)
# Chromium runs several processes.
set_tests_properties(wasm.page.isolated wasm.page.plain PROPERTIES PROCESSORS 2)
