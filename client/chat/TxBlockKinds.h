#pragma once

#include <QTextFormat>

// What a paragraph of a chat view is (its TxBlockData's kind). Bit 0 marks a
// message paragraph, whose kind is (n << 4) + 1.
enum TxBlockKind {
    TxPlainBlock = 0, // e.g. the sender's name line above a group message
    TxDateTimeBlock = 2,
    TxTipBlock = 4,
    TxSeparatorBlock = 8,
    TxTextBlock = 17, // text or expression message
    TxImageBlock = 33,
    TxFileBlock = 49,
    TxAudioBlock = 65,
    TxCardBlock = 81,
    TxBulletinBlock = 97,
    TxReminderBlock = 113,
    TxInlineObjectBlock = 256, // link button, @-mention
    TxButtonsBlock = 512,
    // The decorated paragraphs of a work item's detail view.
    TxWorkHeadBlock = 0x2000,
    TxWorkReplyBlock = 0x3000,
    TxWorkReplyHeadBlock = 0x4000,
    TxWorkAttachBlock = 0x5000,
    TxWorkImageBlock = 0x6000,
    TxWorkPeriodBlock = 0x7000,
};

inline bool isMsgBlockKind(int kind)
{
    return (kind & 1) != 0;
}

// Object types of the U+FFFC characters in a chat view and the format
// property that carries each one's data.
enum TxObjectType {
    TxChatObjectType = QTextFormat::UserObject + 1,        // "TxBlockData*" in property 1
    TxAtSomeBodyObjectType = QTextFormat::UserObject + 32, // "TxAtSomeBodyData*" in property 11
    TxReplyReplyObjectType = QTextFormat::UserObject + 33, // "TxReplyReplyData*" in property 12
};

enum TxObjectProperty {
    TxChatObjectProperty = 1,
    TxAtSomeBodyProperty = 11,
    TxReplyReplyProperty = 12,
};
