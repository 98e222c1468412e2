#pragma once

#include "core/base/CoreExport.h"

#include <string>

// Walking JSON text without building its values, so that a large document can
// be read piece by piece. It accepts exactly the texts that JsonText::Parse
// accepts: comments, trailing commas, the reader's number forms, its nesting
// limit, a byte order mark before the root, and anything after the root; but
// it builds nothing, so it takes any number of values (JsonText takes a limited
// number, and checks the nesting of what follows the root too).
namespace JsonScan {

// The reader's limit of nested arrays and objects (the SDK's JSON limits): the
// root is at depth 1.
constexpr int kMaxDepth = 64;

// Past white space and comments; null at an unterminated or lone comment.
ORVANCORE_API const char* SkipSpace(const char* p, const char* end);
// Past the string that starts at p, its decoded text in *out (when set);
// null when it is not a valid string.
ORVANCORE_API const char* ReadString(const char* p, const char* end, std::string* out);
// Past the value that starts at p at nesting `depth`; null when there is none
// the reader accepts.
ORVANCORE_API const char* SkipValue(const char* p, const char* end, int depth = 1);

// A walk over a document that can take over any value on its way.
class ORVANCORE_API Walk {
public:
    virtual ~Walk() = default;
    // A place that asks nothing of its content.
    static constexpr int kAnywhere = 0;
    // Enter's answer when it read the value itself.
    static constexpr int kTaken = -1;

    // Walks the root value, in `place`; false when the text is not a document
    // the reader accepts.
    bool Document(const char* begin, const char* end, int place = kAnywhere);
    // Past the value at p at nesting `depth` in `place`, its content walked
    // with Enter; null when it is not valid.
    const char* Value(const char* p, const char* end, int place, int depth);

protected:
    // The value at p (at nesting `depth`), an array's element (key null) or
    // an object's member, inside a container at `place`. Returns the place of
    // the value, handed to Enter for its own content; or kTaken after reading
    // the value itself, *after set past it (null: the document is rejected).
    virtual int Enter(int place, const std::string* key, const char* p, const char* end, int depth,
                      const char** after);

private:
    const char* Container(const char* p, const char* end, int place, int depth);
};

} // namespace JsonScan
