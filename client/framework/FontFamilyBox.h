#pragma once

class QFont;
class QFontComboBox;

// The editors' font box. The program writes in "微软雅黑", a name the
// system's font configuration resolves to a family of another name; the box
// lists and shows that family under the program's name. GUI thread.

// Renames the entry of the family that "微软雅黑" resolves to.
void nameProgramFamily(QFontComboBox* box);
// Selects the entry of the family the font resolves to (none when the box
// lists no such family), its name shown from its start.
void showFontFamily(QFontComboBox* box, const QFont& font);
