#pragma once

namespace ov {
namespace p2ptunnel {

// The table of running tunnel creations, one per side (0 launching, 1
// accepting; only the low bit of a side counts), each id with a cancel flag
// that is only ever set. Thread-safe.

// Enters the id with its flag clear; an id already present keeps its flag.
void add_transaction(const char* transid, char side);
// True when the id is absent from the side's table or has been cancelled.
bool transaction_cancelled(const char* transid, char side);
void remove_transaction(const char* transid, char side);
// Sets the flag of a present id; an absent id is ignored.
void cancel_transaction(const char* transid, char side);

} // namespace p2ptunnel
} // namespace ov
