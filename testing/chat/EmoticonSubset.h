#pragma once

#include <string>

namespace ovtest {

// Writes a small emo.dat (the classic 微笑 001, 再见 005, 大笑 016 and the
// other 地主妄想 093) into a folder of the test program and hands it to
// RichCore, whose first Init holds for the whole process: call it before
// anything initialises RichCore. Answers the file's path.
std::string initEmoticonSubset();

} // namespace ovtest
