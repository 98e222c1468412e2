/*
 * Sets the knowledge view's options; the base does the rest.
 */
#include "client/litework/reader/LwKnowBrower.h"

LwKnowBrower::LwKnowBrower(QWidget* parent) : LwWorkBrower({0, false, false, true}, parent) {}

LwKnowBrower::~LwKnowBrower() = default;
