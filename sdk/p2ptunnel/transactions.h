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
// Erases the id; the sockets it watched are no longer shut down by a cancel.
void remove_transaction(const char* transid, char side);
// Sets the flag of a present id and shuts down every socket it watches, so
// that a wait on one of them returns at once; an absent id is ignored.
void cancel_transaction(const char* transid, char side);

// A cancel of the transaction shuts the socket down from then on (at once
// when it is cancelled already), until unwatch_socket or the transaction's
// removal: a blocking connect, send or receive of the creation on it ends
// then instead of running into its time-out. Nothing for an absent id.
void watch_socket(const char* transid, char side, int fd);
// Before the socket is closed, when that is to take effect at once (a
// closed socket stays open while it is watched).
void unwatch_socket(const char* transid, char side, int fd);

} // namespace p2ptunnel
} // namespace ov
