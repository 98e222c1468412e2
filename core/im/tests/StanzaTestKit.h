#pragma once

#include "core/im/CppStanza.h"
#include "core/im/IMData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct XmppCtx;

// Fixture of the record tests: a library context published as the session's,
// XML text parsed into stanzas, and stanzas written with sorted attributes so
// that wire texts compare exactly.
class StanzaTestKit : public ::testing::Test {
protected:
    static const char kOwnJid[];

    void SetUp() override;
    void TearDown() override;

    // The first top-level element of the text; none when it does not parse.
    std::unique_ptr<CppStanza> parse(const std::string& xml);
    // The element as the serialiser writes it, attributes in name order.
    static std::string canonical(const CppStanza& stanza);
    // The record's stanza, written canonically; empty when none is built.
    static std::string wire(IMData& record);
    // Builds the record, sends it through the serialiser and parser, and lets
    // out parse the result.
    bool roundTrip(IMData& record, IMData& out);
    // Checks (and frees) a factory's result: none when subType is below 0,
    // else a record of that category and sub-type.
    static void expectRecord(IMData* made, int category, int subType);
    // Lines of the core's log, which the kit switches on for every test.
    static std::vector<std::string> logLines();

    XmppCtx* ctx = nullptr;
};
