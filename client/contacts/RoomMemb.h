#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// One member of a room's member list; ordered by the pinyin of the name it
// was listed with.
struct RoomMemb {
    uint32_t uid = 0;
    QString name;
    QString pinyin;
};

Q_DECLARE_METATYPE(RoomMemb*)
