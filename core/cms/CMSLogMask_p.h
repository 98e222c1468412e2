#pragma once

#include <string>

// A request or reply text fit for the log: passport objects and the values of
// secret keys ("passwd", "validcode", "token", ...) replaced by "***".
std::string MaskCmsText(const std::string& text);
