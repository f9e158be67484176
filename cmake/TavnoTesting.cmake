# tavno_add_test(<name> SOURCES ... LIBS ... [ENVIRONMENT ...] [RESOURCE_LOCK ...]
#                [WRAPPER <command> [args...]])
# One GoogleTest executable; every test case becomes its own ctest entry (when cross-compiled,
# one entry for the executable). A WRAPPER command runs the executable (for listing its tests
# too) with the executable and its arguments appended.
include(GoogleTest)

function(tavno_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;RESOURCE_LOCK;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  tavno_windows_manifest(${name})
  if(T_WRAPPER)
    # GoogleTest's discovery runs both the listing and every test through this property.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${T_WRAPPER}")
  endif()
  set(props TIMEOUT 600)
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) every start costs seconds: one ctest entry per program, which
    # still prints each failing case.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${props})
    tavno_find_windows_libraries(${name})
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
endfunction()

# tavno_find_windows_libraries(<test>): under Wine, a Windows program finds the DLLs of the Qt
# it was built against (and the other libraries beside them) through WINEPATH.
function(tavno_find_windows_libraries test)
  if(CMAKE_CROSSCOMPILING AND QT6_INSTALL_PREFIX)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "WINEPATH=${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
  endif()
endfunction()
