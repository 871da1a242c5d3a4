# The compiler refuses a user's text where a text of ours is expected: own_text_misuse.cpp
# compiles as case 0, and each other case fails with the complaint expected of it.
set(misuse_source ${CMAKE_CURRENT_SOURCE_DIR}/own_text_misuse.cpp)
set(misuse_cases
  "1:user_text_as_format:constant expression"
  "2:user_text_as_usage:constant expression"
  "3:user_text_as_label:constant expression"
  "4:user_text_made_own:constant expression"
  "5:russian_without_suffix:not_ascii_use_the_cp866_suffix")
function(misuse_test name number)
  add_test(NAME OwnText.${name}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${PROJECT_SOURCE_DIR} -DMISUSE=${number}
      ${misuse_source})
endfunction()
misuse_test(compiles 0)
foreach(entry ${misuse_cases})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 number)
  list(GET parts 1 name)
  list(GET parts 2 complaint)
  misuse_test(${name} ${number})
  set_tests_properties(OwnText.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${complaint}")
endforeach()
