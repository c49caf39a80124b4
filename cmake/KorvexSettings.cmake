# One place for the settings every target shares: link korvex_cfg and get them.
add_library(korvex_cfg INTERFACE)
target_compile_options(korvex_cfg INTERFACE -Wall -Wextra -Wpedantic -Wold-style-cast)
if(KORVEX_WERROR)
  target_compile_options(korvex_cfg INTERFACE -Werror)
endif()
target_compile_definitions(korvex_cfg INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH)
# From Qt 6.7 on Qt itself refuses a connect (and the like) without a context object;
# older Qt lacks the check, and every connect here names one anyway.
if(Qt6_VERSION VERSION_GREATER_EQUAL 6.7)
  target_compile_definitions(korvex_cfg INTERFACE QT_NO_CONTEXTLESS_CONNECT)
endif()
if(KORVEX_SANITIZE)
  target_compile_options(korvex_cfg INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(korvex_cfg INTERFACE -fsanitize=address,undefined)
endif()
if(KORVEX_FUZZ)
  # Coverage for the fuzzer in everything; the fuzz_* programs link libFuzzer's main.
  target_compile_options(korvex_cfg INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(korvex_cfg INTERFACE -fsanitize=address,undefined)
endif()

# Product code additionally forbids implicit const char* -> QString, so every
# literal (German ones included) is written as u"..."_s or QStringLiteral.
add_library(korvex_strict INTERFACE)
target_link_libraries(korvex_strict INTERFACE korvex_cfg)
target_compile_definitions(korvex_strict INTERFACE QT_NO_CAST_FROM_ASCII)

# korvex_add_test(<name> SOURCES ... LIBS ...): one QtTest executable, one CTest entry,
# run headless.
function(korvex_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE korvex_cfg Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  # Tests that need a server start this binary on loopback themselves. The program's texts
  # are German unless a test asks for its own language: the caller's locale does not choose.
  set(env "QT_QPA_PLATFORM=offscreen" "KORVEXD=$<TARGET_FILE:korvexd>" "LANG=de_DE.UTF-8")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300
                       ENVIRONMENT_MODIFICATION "LC_ALL=unset:;LC_MESSAGES=unset:;LANGUAGE=unset:")
endfunction()

# Runs a test made with korvex_add_test once more, its korvexd serving TLS with a
# throw-away certificate (KORVEX_TEST_TLS, see tests/support/KorvexdProcess.h).
function(korvex_add_tls_run name)
  add_test(NAME ${name}_tls COMMAND ${name})
  get_test_property(${name} ENVIRONMENT env)
  get_test_property(${name} ENVIRONMENT_MODIFICATION modifications)
  set_tests_properties(${name}_tls PROPERTIES ENVIRONMENT "${env};KORVEX_TEST_TLS=1" TIMEOUT 300
                       ENVIRONMENT_MODIFICATION "${modifications}")
endfunction()
