// Locks of the simulated resources as VISA defines them: an exclusive lock held by one
// session, a shared lock held by every session that gave its key; both nest. The caller
// holds the simulator's lock and does the waiting.
#pragma once
#include <cstddef>
#include "platform/visa/visa.h"

// Forgets every lock; the station has this many resources.
void sim_lock_reset(size_t resources);
// Marks an operation of vi on the resource that lets go of the simulator's lock while it
// takes time (begins) or its end: until then, no other session is granted a lock.
void sim_lock_operation(int resource, ViSession vi, bool begins);
// Whether session vi (0: a session not yet opened) could take the lock now. key: the
// requested key of a shared lock, nullptr or "" for none.
bool sim_lock_grantable(int resource, ViSession vi, ViAccessMode type, const char *key);
// Takes a lock that sim_lock_grantable allows; the key of a shared lock into access_key
// (VI_FIND_BUFLEN bytes; may be nullptr). VI_SUCCESS or a VI_SUCCESS_NESTED_ status.
ViStatus sim_lock_take(int resource, ViSession vi, ViAccessMode type, const char *key, ViChar *access_key);
// Gives back the innermost lock of vi, the exclusive one first. VI_ERROR_SESN_NLOCKED when
// it holds none.
ViStatus sim_lock_release(int resource, ViSession vi);
// Drops every lock of a session that closes.
void sim_lock_drop(int resource, ViSession vi);
// Whether vi may do I/O on the resource: nobody else holds it exclusively, and a shared
// lock is one vi takes part in.
bool sim_lock_allows(int resource, ViSession vi);
// VI_NO_LOCK, VI_EXCLUSIVE_LOCK or VI_SHARED_LOCK: the resource's state, for any session.
ViAccessMode sim_lock_state(int resource);
// Whether a requested key can be a key: at most 255 printable characters without spaces.
bool sim_lock_key_valid(const char *key);
