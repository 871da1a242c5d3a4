# The documents run: every example of the Markdown files at the top and of each
# manual page, and the batch-file examples of README-Windows.txt under wine in the
# Windows build, is a test named after its document (doc_README, doc_colcopy.1); the
# program texts that a document quotes are checked against what the programs print,
# and every other fact of its prose against its claims in tests/docs/claims/ or the
# build (tests/docs/run_examples.py, tests/docs/facts.py; HACKING.md says how an
# example and a fact are written). Any new Markdown file at the top and any new page
# is picked up; of CHANGELOG.md, the newest release and what is above it.
find_program(BATCHKIT_PYTHON3 python3)
find_program(BATCHKIT_GROFF groff)
file(GLOB documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*.md ${PROJECT_SOURCE_DIR}/man/*.[1-9])
set(windows_text ${PROJECT_SOURCE_DIR}/README-Windows.txt)
if(WIN32)
  # The Windows programs print CR LF lines and have no shell: the text for Windows is
  # theirs to run, and the pages' Windows sections, whose transcripts start at C:\WORK>.
  set(pages ${documents})
  set(documents ${windows_text})
  foreach(page ${pages})
    file(STRINGS ${page} cmd_lines REGEX "^C:\\\\eWORK>")
    if(cmd_lines AND page MATCHES "\\.[1-9]$")
      list(APPEND documents ${page})
    endif()
  endforeach()
elseif(EXISTS ${windows_text})
  list(APPEND documents ${windows_text})
endif()

# The examples run the programs from a shell of the host; in a cross build for Linux
# they start through the emulator that runs the other tests (qemu-user, which is told
# each program's entry 0), not through anything the host's kernel may have registered.
set(emulator "")
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR})
    list(APPEND emulator "--emulator=${word}")
  endforeach()
endif()

foreach(document ${documents})
  get_filename_component(name ${document} NAME)
  string(REGEX REPLACE "\\.(md|txt)$" "" name ${name})
  if(document STREQUAL windows_text AND NOT WIN32)
    string(APPEND name .form)
  endif()
  set(runner_arguments ${document} --bin ${BATCHKIT_BIN_DIR} --build ${CMAKE_BINARY_DIR}
    --version ${PROJECT_VERSION} --groff ${BATCHKIT_GROFF} --source ${PROJECT_SOURCE_DIR}
    --texts ${CMAKE_CURRENT_SOURCE_DIR}/docs/program_texts.sh --faulty ${CMAKE_CURRENT_BINARY_DIR} ${emulator})
  if(NOT WIN32)  # the facts' commands run on Linux; the Linux build checks the Windows text's
    list(APPEND runner_arguments --claims ${CMAKE_CURRENT_SOURCE_DIR}/docs/claims)
  endif()
  if(WIN32)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      list(APPEND runner_arguments --wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
  elseif(document STREQUAL windows_text)
    list(APPEND runner_arguments --form-only "its batch files run in the Windows build, under wine")
  endif()
  if(BATCHKIT_PYTHON3)
    add_test(NAME doc_${name} COMMAND ${BATCHKIT_PYTHON3}
      ${CMAKE_CURRENT_SOURCE_DIR}/docs/run_examples.py ${runner_arguments})
  else()
    add_test(NAME doc_${name} COMMAND sh -c "echo 'python3 not found: the examples of ${name} do not run'; exit 77")
  endif()
  set_tests_properties(doc_${name} PROPERTIES SKIP_RETURN_CODE 77)
  if(BATCHKIT_TEST_ENVIRONMENT)  # the target's locale, where the host's does not serve it
    set_tests_properties(doc_${name} PROPERTIES ENVIRONMENT "${BATCHKIT_TEST_ENVIRONMENT}")
  endif()
endforeach()

# Every program the build defines has its entry in README.md, README-Windows.txt,
# batchkit(5) and the package description, and each counts them all.
if(BATCHKIT_PYTHON3 AND NOT WIN32)
  add_test(NAME doc_programs COMMAND ${BATCHKIT_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/docs/program_list.py
    --build ${CMAKE_BINARY_DIR} --source ${PROJECT_SOURCE_DIR})
endif()

# The runner itself, on documents of its own: what agrees passes, and every kind of
# disagreement fails.
if(BATCHKIT_PYTHON3 AND NOT WIN32)
  add_test(NAME doc_runner COMMAND ${BATCHKIT_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/docs/runner_check.py
    --bin ${BATCHKIT_BIN_DIR} --build ${CMAKE_BINARY_DIR} --groff ${BATCHKIT_GROFF}
    --texts ${CMAKE_CURRENT_SOURCE_DIR}/docs/program_texts.sh --faulty ${CMAKE_CURRENT_BINARY_DIR} ${emulator})
  set_tests_properties(doc_runner PROPERTIES SKIP_RETURN_CODE 77)
endif()
