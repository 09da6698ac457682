# The API store's tests: linked into pellumo_tests, and their PostgreSQL cases given one throwaway
# cluster for the whole ctest run (started by the fixture's setup test, stopped by its cleanup).
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
target_link_libraries(pellumo_tests PRIVATE pellumo_apistore PkgConfig::LIBPQ)
set(PELLUMO_PG_STATE ${CMAKE_BINARY_DIR}/pg-cluster)
target_compile_definitions(pellumo_tests PRIVATE PELLUMO_PG_CONNINFO_FILE="${PELLUMO_PG_STATE}/conninfo"
  PELLUMO_PG_CLUSTER_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/pg-cluster.sh" PELLUMO_PG_STATE_DIR="${PELLUMO_PG_STATE}")
add_test(NAME PostgresClusterStart COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-cluster.sh start ${PELLUMO_PG_STATE})
add_test(NAME PostgresClusterStop COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-cluster.sh stop ${PELLUMO_PG_STATE})
set_tests_properties(PostgresClusterStart PROPERTIES FIXTURES_SETUP PostgresCluster TIMEOUT 90)
set_tests_properties(PostgresClusterStop PROPERTIES FIXTURES_CLEANUP PostgresCluster)
# The cases are found when ctest runs (gtest_discover_tests above, PRE_TEST); this file, read by
# ctest after the discovered list, ties each one named for the PostgreSQL engine to the cluster.
set(PELLUMO_PG_TIE ${CMAKE_CURRENT_BINARY_DIR}/postgres-cases.cmake)
file(WRITE ${PELLUMO_PG_TIE} [=[
foreach(t IN LISTS pellumo_tests_TESTS)
  if(t MATCHES "/Postgres( |$)")
    set_tests_properties("${t}" PROPERTIES FIXTURES_REQUIRED PostgresCluster)
  endif()
endforeach()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${PELLUMO_PG_TIE})
# The API server's tests stand in for a social network with a small HTTP server of their own.
pkg_check_modules(TEST_MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
target_link_libraries(pellumo_tests PRIVATE PkgConfig::TEST_MICROHTTPD)
