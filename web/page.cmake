# The browser page: the reader, the salvage and the report compiled to
# WebAssembly (quorlin_engine.js, the wasm embedded), then put with the
# page's own HTML, CSS and JavaScript into one self-contained file,
# quorlin.html.

add_executable(quorlin_engine web/page_api.cc)
target_link_libraries(quorlin_engine PRIVATE quorlin_report)
quorlin_own_code(quorlin_engine PLAIN)
set_target_properties(quorlin_engine PROPERTIES SUFFIX ".js")
target_link_options(quorlin_engine PRIVATE
  -Oz
  -sMODULARIZE=1
  -sEXPORT_NAME=createQuorlin
  -sENVIRONMENT=worker
  -sSINGLE_FILE=1
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=32mb  # the static rooms of a merge and the 5 MB stack, with room to spare
  -sMAXIMUM_MEMORY=1gb
  -sMEMORY_GROWTH_GEOMETRIC_CAP=16mb
  -sEXPORTED_FUNCTIONS=_quorlin_use_language,_quorlin_examine,_quorlin_scan,_quorlin_dump_buffer,_quorlin_document,_quorlin_document_length,_quorlin_output,_quorlin_output_length,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=HEAPU8)

set(QUORLIN_PAGE ${PROJECT_BINARY_DIR}/quorlin.html)
# The page's scripts, by job, in the order they are put into the page.
set(QUORLIN_PAGE_SCRIPTS
    ${PROJECT_SOURCE_DIR}/web/js/words.js
    ${PROJECT_SOURCE_DIR}/web/js/zip.js
    ${PROJECT_SOURCE_DIR}/web/js/worker.js
    ${PROJECT_SOURCE_DIR}/web/js/messages.js
    ${PROJECT_SOURCE_DIR}/web/js/map.js
    ${PROJECT_SOURCE_DIR}/web/js/page.js)
set(quorlin_script_arguments)
foreach(script ${QUORLIN_PAGE_SCRIPTS})
  list(APPEND quorlin_script_arguments --script ${script})
endforeach()
add_custom_command(
  OUTPUT ${QUORLIN_PAGE}
  COMMAND python3 ${PROJECT_SOURCE_DIR}/web/build_page.py
          --template ${PROJECT_SOURCE_DIR}/web/page.html
          --engine $<TARGET_FILE:quorlin_engine>
          ${quorlin_script_arguments}
          --version ${PROJECT_VERSION}
          --out ${QUORLIN_PAGE}
  DEPENDS quorlin_engine ${PROJECT_SOURCE_DIR}/web/page.html ${PROJECT_SOURCE_DIR}/web/build_page.py
          ${PROJECT_SOURCE_DIR}/report/texts.def ${PROJECT_SOURCE_DIR}/po/ja.po
          ${PROJECT_SOURCE_DIR}/po/catalogue.py
          ${QUORLIN_PAGE_SCRIPTS}
  COMMENT "Putting the page together: quorlin.html")
add_custom_target(quorlin_page ALL DEPENDS ${QUORLIN_PAGE})

# The browser tests and the page's benchmark run the page in headless
# Chromium, with the programs of a native build beside it to compare with.
set(QUORLIN_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
    "A native build of quorlin, whose programs the browser tests compare the page with")
# What the tests need is said now, not when they fail.
foreach(program quorlin d88info make-sample-d88)
  if(NOT EXISTS ${QUORLIN_NATIVE_BUILD}/${program})
    message(WARNING "The page's tests need a native build with ${program} in "
                    "${QUORLIN_NATIVE_BUILD} (cmake --workflow --preset default), or "
                    "-DQUORLIN_NATIVE_BUILD=DIR: they will fail without it.")
  endif()
endforeach()
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/web/test/node_modules/puppeteer-core)
  message(WARNING "The page's tests need the npm packages of web/test/package-lock.json: "
                  "(cd web/test && npm ci).")
endif()
enable_testing()
add_test(NAME PageInChromium
         COMMAND node --test ${PROJECT_SOURCE_DIR}/web/test/page_test.mjs
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web/test)
set_tests_properties(PageInChromium PROPERTIES TIMEOUT 300 ENVIRONMENT
                     "QUORLIN_PAGE=${QUORLIN_PAGE};QUORLIN_NATIVE_BUILD=${QUORLIN_NATIVE_BUILD}")
add_test(NAME ZipWriter COMMAND node --test ${PROJECT_SOURCE_DIR}/web/test/zip.test.mjs)
