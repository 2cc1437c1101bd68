# Writes the C++ header OUT that defines NAME, an array of the bytes of the
# file IN followed by a 0, so that a program carries that file in itself.
# The header holds nothing but those bytes and the file's name, so that two
# builds of the same source write the same header.
#
#   cmake -DIN=FILE -DOUT=HEADER -DNAME=IDENTIFIER -P embed_file.cmake
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(file_name "${IN}" NAME)
file(WRITE "${OUT}.new"
  "// The bytes of ${file_name}, written by the build (cmake/embed_file.cmake).\n"
  "inline constexpr unsigned char ${NAME}[] = {${bytes}0};\n")
# Only a changed header is written, so that nothing is rebuilt for nothing.
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
