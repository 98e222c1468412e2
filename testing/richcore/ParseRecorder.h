#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovtest {

// Records the calls of RichCore's parse callback, which is a plain function:
// pass ParseRecorder::callback and the recorder's context().
class ParseRecorder {
public:
    struct Call {
        int kind;
        std::string text;
        int64_t context;
    };

    ParseRecorder();
    ~ParseRecorder();
    ParseRecorder(const ParseRecorder&) = delete;
    ParseRecorder& operator=(const ParseRecorder&) = delete;

    static void callback(int kind, const char* text, int length, int64_t context);

    // Identifies this recorder to the callback.
    int64_t context() const;
    const std::vector<Call>& calls() const { return m_calls; }
    // Texts of the calls of one kind, in order.
    std::vector<std::string> texts(int kind) const;
    void clear() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
};

} // namespace ovtest
