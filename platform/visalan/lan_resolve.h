// Host names looked up within a call's deadline: the system's lookup has none of its own.
#pragma once
#include <netdb.h>

#include <cstdint>
#include <string>

// How a name is looked up: getaddrinfo, or what a test puts in its place.
using LanResolver = int (*)(const char *host, const char *service, const addrinfo *hints, addrinfo **found);
// nullptr: getaddrinfo again.
void lan_set_resolver(LanResolver resolver);

// The addresses of host (a name or a numeric address) for TCP to port, found before deadline
// (vxi11::NowMs, or vxi11::NO_DEADLINE); the caller frees them with freeaddrinfo. nullptr
// with the reason in *why.
addrinfo *lan_resolve(const std::string &host, uint16_t port, int64_t deadline, std::string *why);
