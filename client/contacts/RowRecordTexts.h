#pragma once

// The contacts models hand each row's record to their painters as a pointer
// in the display role. A view may still read that role as text (a keyboard
// search, the item-model checks): the pointers convert to an empty text.
// Registered once, by the models' constructors.
void registerRowRecordTexts();
