#pragma once

#include <QPixmap>

#include <map>

// The numbered status and decoration pictures that lists, chat objects and
// many windows draw, each loaded from the resource packs when first asked for.

// Fills the map from the fixed table of ids and resource pictures; a picture
// that cannot be loaded leaves a null pixmap under its id.
void loadStatusPixmaps(std::map<int, QPixmap>& pixmaps);

// Loads again the pictures already in the map (the skin starting again, over
// other packs); the pixmaps stay where they are.
void reloadStatusPixmaps(std::map<int, QPixmap>& pixmaps);

// The picture of that id (creating the skin when there is none), loaded at
// the first call; a null pixmap for an id without an entry. Valid for the
// life of the process. GUI thread.
const QPixmap& getStatusPixmap(int id);
