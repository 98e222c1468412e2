#pragma once

// Whether translucent windows are composited over what lies below them. On
// X11 that needs a compositing manager; without one, skinned windows and
// menus show square corners and no shadow. Other platforms composite.
bool windowCompositing();
