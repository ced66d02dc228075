# Registers tests that disassemble a linked program and check every function against the
# instruction set of the kernel build whose namespace it lies in, and every other function against
# baseline x86-64. The object check cannot see which copy of a same-named function the linker kept.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_program(ZP_CXXFILT NAMES x86_64-w64-mingw32-c++filt c++filt REQUIRED)

# "namespace=isa" for every kernel build among the targets the object check covers: a target
# compiled with ZP_KERNEL_NAMESPACE keeps all its code in that namespace.
function(zp_kernel_build_namespaces out)
  get_property(entries GLOBAL PROPERTY ZP_INSTRUCTION_CHECK_TARGETS)
  set(builds)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 isa)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    foreach(definition IN LISTS definitions)
      if(definition MATCHES "^ZP_KERNEL_NAMESPACE=(.+)$")
        list(APPEND builds "${CMAKE_MATCH_1}=${isa}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${builds} PARENT_SCOPE)
endfunction()

# Call after every kernel build is defined.
function(zp_add_linked_instruction_check program)
  zp_kernel_build_namespaces(builds)
  if(NOT builds)
    message(FATAL_ERROR "No kernel build found for the linked instruction check of ${program}")
  endif()
  set(build_arguments)
  foreach(build IN LISTS builds)
    list(APPEND build_arguments --build ${build})
  endforeach()
  add_test(NAME instructions.linked.${program}
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_linked_program.py
                   --objdump ${CMAKE_OBJDUMP} --nm ${CMAKE_NM} --cxxfilt ${ZP_CXXFILT}
                   ${build_arguments} $<TARGET_FILE:${program}>)
endfunction()
