#pragma once

// Registers the login window's resource tree ":/LogIn/" that the program
// carries itself; once per process, later calls do nothing.
void registerLogInTree();
