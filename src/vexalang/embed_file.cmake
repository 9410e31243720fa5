# cmake -DIN=<file> -DOUT=<source.cpp> -DSYMBOL=<name> -P embed_file.cmake
#
# Writes a C++ source that defines `const char SYMBOL[]` holding the bytes of IN and `const std::size_t
# SYMBOL_size` holding their number, as one string literal of hexadecimal escapes, 64 bytes a line.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REPEAT "[0-9a-f]" 128 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\"\n\"" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" body "${lines}")
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}.tmp"
  "// Generated at build time from ${name}; do not edit.\n"
  "#include <cstddef>\n"
  "extern const char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}_size;\n"
  "alignas(8) const char ${SYMBOL}[] =\n\"${body}\";\n"
  "const std::size_t ${SYMBOL}_size = ${size};\n")
file(RENAME "${OUT}.tmp" "${OUT}")
