# cmake -DINPUT=<file> -DOUTPUT=<source> -DFUNCTION=<name> -P EmbedSkin.cmake:
# writes a source whose function <name>() returns the file's bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
  bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}.
#include \"setup/dx/dxSkinResource.h\"

namespace {
const unsigned char kBytes[${size} + 1] = {
${bytes}0};
} // namespace

dxSkinResource ${FUNCTION}()
{
    return dxSkinResource{kBytes, ${size}};
}
")
