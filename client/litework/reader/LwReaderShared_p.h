#pragma once

#include "client/app/User.h"

#include <cstdint>

// What the reader's panels share (GUI thread).

// The most pictures a work or a reply carries.
constexpr int kMaxPictures = 9;

// The signed-in user's id; 0 while nobody is signed in.
inline uint32_t myUid()
{
    const User* user = User::instance(false);
    return user ? user->uid : 0;
}
