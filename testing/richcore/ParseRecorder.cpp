/*
 * Leads a plain function callback back to the recorder object it is meant for. Each recorder
 * enters itself in a map under its context number while it lives, and the callback looks that
 * number up to store the call.
 */
#include "testing/richcore/ParseRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace ovtest {

namespace {

std::map<int64_t, ParseRecorder*>& recorders()
{
    static std::map<int64_t, ParseRecorder*> map;
    return map;
}

} // namespace

ParseRecorder::ParseRecorder()
{
    recorders()[context()] = this;
}

ParseRecorder::~ParseRecorder()
{
    recorders().erase(context());
}

// XOR with a constant maps different addresses to different numbers, so no two living recorders
// share a context.
int64_t ParseRecorder::context() const
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(this)) ^ 0x5a5a5a5a5a5aLL;
}

void ParseRecorder::callback(int kind, const char* text, int length, int64_t context)
{
    // A call that comes after its recorder is gone finds no entry and fails the test instead of
    // touching a dead object.
    auto it = recorders().find(context);
    if (it == recorders().end()) {
        ADD_FAILURE() << "parse callback with an unknown context " << context;
        return;
    }
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(length));
    it->second->m_calls.push_back(Call{kind, std::string(text, static_cast<size_t>(length)), context});
}

std::vector<std::string> ParseRecorder::texts(int kind) const
{
    std::vector<std::string> out;
    for (const Call& call : m_calls)
        if (call.kind == kind)
            out.push_back(call.text);
    return out;
}

} // namespace ovtest
