#pragma once

#include <string>
#include <vector>

class OrvanMsgBlock;

// Appends to out the segments of text cut at every occurrence of the words
// (case-sensitive): text segments (kind 0) between word segments (kind 1).
// Of occurrences starting at one place the longer word is kept, and one that
// starts inside the word kept before it is skipped, so the joined segments
// always give the whole text. No occurrence, or an empty text: one text
// segment with the whole text.
void splitTextByWords(std::string text, std::vector<std::string> words, std::vector<OrvanMsgBlock>* out);
// The segments of text cut at the mentions of names ("@" + name + " "), as
// above: a mention is a word segment.
std::vector<OrvanMsgBlock> splitAtMentions(const std::string& text, const std::vector<std::string>& names);
