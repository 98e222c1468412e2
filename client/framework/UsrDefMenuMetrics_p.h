#pragma once

// The menu's text starts this far in; the same room stays free on its right.
inline constexpr int kTextIndent = 25;
