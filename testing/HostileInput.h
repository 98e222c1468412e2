#pragma once

#include <cstddef>
#include <string>

namespace ovtest {

// Texts a hostile peer sends, made in code.

// {"status":0,"list":[0,0,...]}: about `bytes` bytes of JSON, nearly all of
// them values (one per two bytes).
std::string jsonOfManyValues(size_t bytes);
// The text after a "//" comment that a carriage return ends: a reader that
// runs the comment to the next line feed sees nothing of the text.
std::string behindCommentEndingInCR(const std::string& text);
// jsonOfManyValues with its list between two comments holding a quote
// ("[/* \" */0,0,...,0/* \" */]"): a count that takes the quote for the
// start of a string sees none of the values.
std::string jsonOfValuesBetweenQuotedComments(size_t bytes);
// open depth times, inner, close depth times: "<div><div>x</div></div>".
std::string nested(const std::string& open, const std::string& close, size_t depth,
                   const std::string& inner = std::string());
// "[[[...]]]", nested depth deep.
std::string nestedJson(size_t depth);
// The text as one gzip member.
std::string gzipped(const std::string& text);

} // namespace ovtest
