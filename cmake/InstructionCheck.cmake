# Registers a test that disassembles a target's objects and fails on any instruction outside the
# instruction set the code was compiled for. Code outside the kernel builds checks against
# "x86-64"; each kernel build checks against its own set. A third argument NO_LANE_BRANCHES also
# fails on conditional jumps taken on single vector lanes (a select the compiler scalarised).
find_package(Python3 COMPONENTS Interpreter REQUIRED)


function(zp_check_instructions target isa)
  set(extra "")
  if(ARGC GREATER 2 AND "${ARGV2}" STREQUAL "NO_LANE_BRANCHES")
    set(extra "--no-lane-branches")
  endif()
  set_property(GLOBAL APPEND PROPERTY ZP_INSTRUCTION_CHECK_TARGETS "${target}|${isa}|${extra}")
endfunction()

function(zp_add_instruction_check_tests)
  get_property(entries GLOBAL PROPERTY ZP_INSTRUCTION_CHECK_TARGETS)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 isa)
    list(LENGTH parts count)
    set(extra "")
    if(count GREATER 2)
      list(GET parts 2 extra)
    endif()
    add_test(NAME instructions.${target}
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_instructions.py
                     --objdump ${CMAKE_OBJDUMP} --isa ${isa} ${extra} "$<TARGET_OBJECTS:${target}>"
             COMMAND_EXPAND_LISTS)
  endforeach()
endfunction()
