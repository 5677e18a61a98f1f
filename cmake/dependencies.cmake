# Debian packages installed by scripts/install-deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
# Header-only command-line parser (ships a CMake package: CLI11::CLI11).
find_package(CLI11 CONFIG REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBSODIUM REQUIRED IMPORTED_TARGET libsodium)

# Header-only libraries.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

# Lua C modules from Debian's lua5.1 static libraries, linked into the LuaJIT host.
find_library(LUA_CJSON_LIB NAMES liblua5.1-cjson.a REQUIRED)
find_library(LUA_LPEG_LIB NAMES liblua5.1-lpeg.a REQUIRED)
find_library(LUA_SOCKET_LIB NAMES liblua5.1-socket.a REQUIRED)

if(GAMEHOST_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(GAMEHOST_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Drawing, text and the window of the drawing layer.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
