# Writes the executable's dynamic list: every symbol the window module's dynamic table names,
# called or shared (a function's static, a type's identity), so the executable exports those and
# keeps the rest of its symbols to itself. Exporting everything slowed every start-up, headless
# ones included, while the loader read and hashed thousands of names no library asks for.
# Usage: cmake -DNM=<nm> -DMODULE=<module.so> -DOUT=<list> -P ModuleImports.cmake
execute_process(COMMAND "${NM}" -D --format=posix "${MODULE}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(names "")
foreach(line IN LISTS lines)
  # "name[@version] type [value size]"; a versioned name comes from a system library.
  if(line MATCHES "^([^ @]+) ")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names ";\n  " body)
file(WRITE "${OUT}.new" "{\n  ${body};\n};\n")
# Unchanged contents keep the old file, so the executable is linked again only when they change.
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
