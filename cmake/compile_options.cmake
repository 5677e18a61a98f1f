# Warnings are errors everywhere in our own code.
add_compile_options(-Wall -Wextra -Werror)
# GCC 12's -Wrestrict misfires inside std::string concatenation at -O2 (GCC bug 105329): not ours to fix.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(GAMEHOST_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # clang's function-type check rejects the calls its own coroutine lowering makes through the frame.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# Sources of a library or executable are listed explicitly by each folder.
function(gamehost_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# The thread sanitizer (make tsan); it excludes the address sanitizer, so the two are separate builds.
if(GAMEHOST_TSAN)
  if(GAMEHOST_SANITIZE)
    message(FATAL_ERROR "GAMEHOST_TSAN and GAMEHOST_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # GCC warns that the sanitizer does not model the fences asio's handler calls use; it also sees the
  # locks and atomics around them, which is what the reports rest on.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

# Fuzzing: every library gets libFuzzer's coverage hooks; the fuzz programs link the fuzzer itself.
if(GAMEHOST_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GAMEHOST_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
