#pragma once

class QWebEngineView;

// The right-click menu of a web view in the program's language, with what
// makes sense on the program's pages: cut, copy, paste and select all in an
// edit box, copy over a selection or a link, and back, forward and reload
// where the view moves between pages (withNavigation). Nothing shows or
// saves the page's source. GUI thread.
void useOwnContextMenu(QWebEngineView* view, bool withNavigation);
