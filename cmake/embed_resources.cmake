# cmake -DDIR=<folder> -DOUT=<file.cpp> -DIDENT=<identifier> -P embed_resources.cmake
#
# Writes a source file that embeds every file below DIR as a byte array and
# defines the unit plat::res::ResourcesUnit_<IDENT>(), whose start-up
# registers the files with the resource table (platform/rtl/resources.h)
# and whose shutdown removes them again.
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIR}" "${DIR}/*")
list(FILTER files EXCLUDE REGEX "(^|/)\\.")
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(rel IN LISTS files)
  if(NOT rel MATCHES "^[A-Za-z0-9_./+ -]+$")
    message(FATAL_ERROR "Resource file name not allowed: ${rel}")
  endif()
  file(SIZE "${DIR}/${rel}" size)
  if(size EQUAL 0)
    set(bytes "0")
  else()
    file(READ "${DIR}/${rel}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # 16 bytes per line keep the generated file readable.
    string(REPEAT "0x..," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  endif()
  string(APPEND arrays "const unsigned char d${index}[] = {\n${bytes}};\n")
  string(APPEND entries "    {\"${rel}\", d${index}, ${size}u},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
  set(table "const ::plat::TResourceFile* const files = nullptr;\n")
else()
  set(table "const ::plat::TResourceFile files[] = {\n${entries}};\n")
endif()

set(content "// Generated from the resource folder ${DIR}; do not edit.
#include \"platform/rtl/resources.h\"
#include \"platform/rtl/units.h\"

namespace {

${arrays}
${table}
void Start() { ::plat::RegisterResourceFiles(files, ${index}); }
void Stop() { ::plat::UnregisterResourceFiles(files, ${index}); }

}  // namespace

namespace plat::res {

const ::plat::TUnitInfo* ResourcesUnit_${IDENT}() {
  static const ::plat::TUnitInfo unit{\"Resources_${IDENT}\", {}, &Start, &Stop};
  return &unit;
}

}  // namespace plat::res
")

# Rewrite only on change, so that an unchanged folder rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${content}")
