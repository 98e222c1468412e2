#pragma once

#include <QPixmap>

#include <map>

// The numbered status and decoration pictures that lists, chat objects and
// many windows draw, loaded once from the resource packs at skin start-up.

// Fills the map from the fixed table of ids and resource pictures; a picture
// that cannot be loaded leaves a null pixmap under its id.
void loadStatusPixmaps(std::map<int, QPixmap>& pixmaps);

// The picture of that id (creating the skin when there is none); a null
// pixmap for an id without an entry. Valid for the life of the process.
const QPixmap& getStatusPixmap(int id);
