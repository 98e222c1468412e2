#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Small texts that windows all over the GUI show.

// The count in B, KB, MB or GB: "1023B", "1KB" (kilobytes cut, not rounded),
// "1.00MB", "3.00GB"; GB is the largest unit ("1048576.00GB"). Formatted into
// the buffer, at most capacity bytes with the terminator.
void formatByteSize(uint64_t bytes, char* buffer, size_t capacity);

// <font color="colour" size="size">text</font>, each put in unchanged.
std::string fontTagged(const std::string& text, const std::string& size, const std::string& colour);
