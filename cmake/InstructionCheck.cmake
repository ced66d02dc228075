# Registers a test that disassembles a target's objects and fails on any instruction outside the
# instruction set the code was compiled for. Code outside the kernel builds checks against
# "x86-64"; each kernel build checks against its own set.
find_package(Python3 COMPONENTS Interpreter REQUIRED)


function(zp_check_instructions target isa)
  set_property(GLOBAL APPEND PROPERTY ZP_INSTRUCTION_CHECK_TARGETS "${target}|${isa}")
endfunction()

function(zp_add_instruction_check_tests)
  get_property(entries GLOBAL PROPERTY ZP_INSTRUCTION_CHECK_TARGETS)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 isa)
    add_test(NAME instructions.${target}
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_instructions.py
                     --objdump ${CMAKE_OBJDUMP} --isa ${isa} "$<TARGET_OBJECTS:${target}>"
             COMMAND_EXPAND_LISTS)
  endforeach()
endfunction()
