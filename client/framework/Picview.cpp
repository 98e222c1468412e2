#include "client/framework/Picview.h"

Picview* Picview::picview()
{
    static Picview* viewer = new Picview();
    return viewer;
}
