// Locks of the simulated resources: per resource the exclusive holder and its depth, the
// shared key, the depth of each session that shares it, and the operations in progress.
#include "platform/visasim/sim_lock.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ResourceLock {
  ViSession exclusive = VI_NULL;
  ViUInt32 exclusive_depth = 0;
  std::string shared_key;                            // empty while nobody shares
  std::vector<std::pair<ViSession, ViUInt32>> sharers;  // session, depth
  std::vector<ViSession> operating;  // sessions whose operation on it is in progress
};

std::vector<ResourceLock> locks;
unsigned long keys_made = 0;  // generated keys are never reused in a process

// The index of vi among those who share the lock, or -1.
int sharer(const ResourceLock &l, ViSession vi) {
  for (size_t i = 0; i < l.sharers.size(); ++i)
    if (l.sharers[i].first == vi) return (int)i;
  return -1;
}

bool has_key(const char *key) { return key != nullptr && *key != '\0'; }

}  // namespace

void sim_lock_reset(size_t resources) { locks.assign(resources, ResourceLock{}); }

void sim_lock_operation(int resource, ViSession vi, bool begins) {
  std::vector<ViSession> &o = locks[resource].operating;
  if (begins) {
    o.push_back(vi);
  } else {
    for (size_t i = 0; i < o.size(); ++i)
      if (o[i] == vi) {
        o.erase(o.begin() + (long)i);
        break;
      }
  }
}

bool sim_lock_grantable(int resource, ViSession vi, ViAccessMode type, const char *key) {
  ResourceLock &l = locks[resource];
  for (ViSession o : l.operating)
    if (o != vi) return false;
  if (l.exclusive != VI_NULL && l.exclusive != vi) return false;
  bool shares = vi != VI_NULL && sharer(l, vi) >= 0;
  if (l.sharers.empty() || shares) return true;
  // Others share it: an exclusive lock waits for them, a shared one needs their key.
  return type == VI_SHARED_LOCK && has_key(key) && l.shared_key == key;
}

ViStatus sim_lock_take(int resource, ViSession vi, ViAccessMode type, const char *key, ViChar *access_key) {
  ResourceLock &l = locks[resource];
  if (type == VI_EXCLUSIVE_LOCK) {
    l.exclusive = vi;
    return ++l.exclusive_depth > 1 ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS;
  }
  ViStatus st = VI_SUCCESS;
  int i = sharer(l, vi);
  if (i >= 0) {
    ++l.sharers[i].second;
    st = VI_SUCCESS_NESTED_SHARED;
  } else {
    if (l.sharers.empty()) l.shared_key = has_key(key) ? key : "VXMSIM-KEY-" + std::to_string(++keys_made);
    l.sharers.push_back({vi, 1});
  }
  if (access_key != nullptr) std::snprintf(access_key, VI_FIND_BUFLEN, "%s", l.shared_key.c_str());
  return st;
}

ViStatus sim_lock_release(int resource, ViSession vi) {
  ResourceLock &l = locks[resource];
  int i = sharer(l, vi);
  if (l.exclusive == vi) {
    if (--l.exclusive_depth == 0) l.exclusive = VI_NULL;
  } else if (i >= 0) {
    if (--l.sharers[i].second == 0) {
      l.sharers.erase(l.sharers.begin() + i);
      i = -1;
      if (l.sharers.empty()) l.shared_key.clear();
    }
  } else {
    return VI_ERROR_SESN_NLOCKED;
  }
  if (l.exclusive == vi) return VI_SUCCESS_NESTED_EXCLUSIVE;
  return i >= 0 ? VI_SUCCESS_NESTED_SHARED : VI_SUCCESS;
}

void sim_lock_drop(int resource, ViSession vi) {
  while (sim_lock_release(resource, vi) != VI_ERROR_SESN_NLOCKED) {
  }
}

bool sim_lock_allows(int resource, ViSession vi) {
  ResourceLock &l = locks[resource];
  if (l.exclusive != VI_NULL) return l.exclusive == vi;
  return l.sharers.empty() || sharer(l, vi) >= 0;
}

ViAccessMode sim_lock_state(int resource) {
  const ResourceLock &l = locks[resource];
  if (l.exclusive != VI_NULL) return VI_EXCLUSIVE_LOCK;
  return l.sharers.empty() ? VI_NO_LOCK : VI_SHARED_LOCK;
}

bool sim_lock_key_valid(const char *key) {
  if (key == nullptr) return true;
  size_t n = std::strlen(key);
  if (n >= VI_FIND_BUFLEN) return false;
  for (size_t i = 0; i < n; ++i)
    if (!std::isgraph((unsigned char)key[i])) return false;
  return true;
}
