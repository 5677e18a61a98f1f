# Fails when docs/lua-api.md differs from what `gamehost api --markdown` prints now.
# cmake -DGAMEHOST=path/to/gamehost -DREFERENCE=docs/lua-api.md -P check_lua_api.cmake
execute_process(COMMAND "${GAMEHOST}" api --markdown
  OUTPUT_VARIABLE generated ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gamehost api --markdown failed (${status}):\n${errors}")
endif()
file(READ "${REFERENCE}" committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${REFERENCE} is out of date with the Lua bindings; regenerate it with\n"
    "  ${GAMEHOST} api --markdown > ${REFERENCE}\nand commit it.")
endif()
