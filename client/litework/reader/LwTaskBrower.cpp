/*
 * Builds the task view as a work view with fixed settings.
 */
#include "client/litework/reader/LwTaskBrower.h"

LwTaskBrower::LwTaskBrower(QWidget* parent) : LwWorkBrower({1, false, true, false}, parent) {}

LwTaskBrower::~LwTaskBrower() = default;
