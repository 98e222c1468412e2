#pragma once

class QString;

// HTML from other people (work bodies, bulletins, chat messages) shows at
// most this many pictures. Qt's HTML import costs each picture a pass over
// its whole paragraph, so a body of 10,000 picture tags in one paragraph
// would hold the GUI thread for seconds.
constexpr int kOutsidePictureCap = 200;

// The HTML with its picture tags after the first cap left out: each from
// "<img" (any letter case) to its closing '>' outside quotes, or to the end.
QString withPictureCap(const QString& html, int cap = kOutsidePictureCap);
