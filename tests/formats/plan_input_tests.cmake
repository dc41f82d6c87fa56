# The reader in front of the parser: text EXPLAIN and auto_explain logs.
add_executable(plan_input_tests plan_input_test.cpp log_reader_test.cpp)
target_link_libraries(plan_input_tests PRIVATE vendrel_formats vendrel_plan GTest::gtest_main)
target_compile_definitions(plan_input_tests PRIVATE
  VENDREL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/logs")
gtest_discover_tests(plan_input_tests DISCOVERY_TIMEOUT 60)
