# Turns a data file into a C++ source holding its bytes: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} at build time: do not edit.\n#include <cstddef>\n"
  "extern const unsigned char ${SYMBOL}[] = {${_bytes}0};\n"
  "extern const std::size_t ${SYMBOL}Size = ${_size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
