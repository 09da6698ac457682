# The API server's process tests start the built pellumo-api program itself.
add_dependencies(pellumo_tests pellumo-api)
target_compile_definitions(pellumo_tests PRIVATE PELLUMO_API_BINARY="$<TARGET_FILE:pellumo-api>")
