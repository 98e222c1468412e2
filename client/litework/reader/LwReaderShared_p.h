#pragma once

// What the reader's panels share (GUI thread).

// The most pictures a work or a reply carries.
constexpr int kMaxPictures = 9;
