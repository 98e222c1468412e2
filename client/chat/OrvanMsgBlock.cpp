/*
 * Builds and copies message segments member by member, since QObject itself cannot be copied.
 */
#include "client/chat/OrvanMsgBlock.h"

OrvanMsgBlock::OrvanMsgBlock(int kind) : m_kind(kind) {}

OrvanMsgBlock::OrvanMsgBlock(const QString& text) : m_text(text.toStdString()) {}

OrvanMsgBlock::OrvanMsgBlock(const OrvanMsgBlock& other)
    : QObject(), m_kind(other.m_kind), m_text(other.m_text)
{}

// The target keeps its own QObject parent and connections.
OrvanMsgBlock& OrvanMsgBlock::operator=(const OrvanMsgBlock& other)
{
    m_kind = other.m_kind;
    m_text = other.m_text;
    return *this;
}

OrvanMsgBlock::~OrvanMsgBlock() = default;
