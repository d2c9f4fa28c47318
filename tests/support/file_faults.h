// The toolkit's file layer meeting failing system calls and a user's permissions, through
// its table of calls: no root, no mounts and no stand-in for the C library are needed.
#pragma once
#include <string>
#include <vector>

namespace faults {

// Back to the system's calls, counts cleared; from then on every user, root included,
// meets the permission bits of a file and of its directory as their owner does.
void Reset();
// From now on the nth call (1-based; 0: every call) of the named entry of the table
// ("open", "write", "rename", ...) fails with that errno.
void Fail(const std::string &call, int nth, int error);
// Calls of the named entry since the last Reset.
int Count(const std::string &call);
// The names of all entries, in the table's order.
std::vector<std::string> Calls();

}  // namespace faults
