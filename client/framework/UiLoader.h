#pragma once

class QString;
class QWidget;

// The Designer form at path, loaded at run time: its top widget without a
// parent, or null for an empty path and a form that cannot be loaded. Its
// labels whose text format the form leaves automatic are plain text.
QWidget* loadUiWidget(const QString& path);

// Loads the form into host: a zero-margin, zero-spacing vertical layout of
// the host holds it. Nothing happens for a null host or a form that fails.
void loadUiInto(const QString& path, QWidget* host);
