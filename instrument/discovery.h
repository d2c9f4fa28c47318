// Descriptor rules and bounds of discovery, shared with its tests and dmm-read.
#pragma once
#include <cstddef>
#include <cstdint>

// True when the descriptor is NUL-terminated within its buffer of bufferSize bytes and
// fits the 31 characters of a record.
bool DescriptorFits(const char *desc, size_t bufferSize);
// Copies the leading letters (bytes 'A' to 0x7F) into name, at most 11 of them, and
// returns the index of the byte that ended them.
size_t ReadInterfaceName(const char *desc, char name[12]);
// The board number: the digits just before the first ':' after the name, low 16 bits;
// 0 when there is no ':' or no digit there.
uint16_t ReadInterfaceNumber(const char *desc, size_t nameEnd);
// Matches of one search that discovery examines at most. A VISA library may report any
// count (even 0xFFFFFFFF) and answer every viFindNext, while no VXI system has more than a
// few thousand resources: discovery stops there and goes on with what it found.
constexpr uint32_t DISCOVERY_MATCH_LIMIT = 4096;
