/*
 * Sets the daily log's view options; the base does the rest.
 */
#include "client/litework/reader/LwDaliyBrower.h"

LwDaliyBrower::LwDaliyBrower(QWidget* parent) : LwWorkBrower({2, true, false, false}, parent) {}

LwDaliyBrower::~LwDaliyBrower() = default;
