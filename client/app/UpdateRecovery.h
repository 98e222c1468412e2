#pragma once

// Before anything else at start: an update that was cut off in the program
// folder (its journal left there) is finished when it was done, else undone,
// so the program never runs on a mix of two versions. When files were put
// back, the program starts again from the repaired folder with the same
// arguments (argv as main got it); otherwise it goes on.
void repairInterruptedUpdate(char** argv);
