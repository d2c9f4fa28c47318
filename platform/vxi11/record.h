// Record marking of RPC over TCP: a record is fragments, each after a 4-byte mark holding the
// last-fragment bit and a 31-bit length. Written and read over a socket within a deadline.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/vxi11/core.h"
#include "platform/vxi11/xdr.h"

namespace vxi11 {

constexpr uint32_t LAST_FRAGMENT = 0x80000000u;
// The longest record taken: the longest message data and room for the headers around it.
constexpr size_t RECORD_CAP = DATA_CAP + 4096;

// Starts e as a record of one fragment (its mark is filled in by FinishRecord).
void StartRecord(Encoder &e);
// Sets the mark of the fragment e holds, from its length.
void FinishRecord(Encoder &e);

// A point on the monotonic clock in milliseconds; NO_DEADLINE waits as long as it takes.
constexpr int64_t NO_DEADLINE = -1;
int64_t NowMs();
int64_t DeadlineAfter(uint32_t ms);

enum class IoResult {
  OK,
  CLOSED,    // the peer closed the connection (before a record, or within one)
  TIMEOUT,   // the deadline passed; the connection is then out of step, close it
  TOO_LONG,  // the record is longer than its cap; close the connection
  FAILED,    // a socket error (errno says which)
};
const char *IoResultText(IoResult r);

// Writes all of the bytes to the socket fd, within the deadline.
IoResult WriteAll(int fd, const void *data, size_t size, int64_t deadline);
// Finishes the record in e and writes it.
IoResult SendRecord(int fd, Encoder &e, int64_t deadline);

// Reads records from a socket through a buffer of its own.
struct RecordReader {
  int fd = -1;
  std::vector<uint8_t> buffer;
  size_t begin = 0, end = 0;  // the buffered bytes not read yet
};
RecordReader MakeRecordReader(int fd);
// Reads the next whole record, its fragments joined, into record (replacing what it held).
// Memory grows only with the bytes that arrive, never with what a mark claims.
IoResult ReadRecord(RecordReader &r, std::vector<uint8_t> &record, size_t cap, int64_t deadline);
// Reads the next fragment alone into fragment, *last telling whether its mark ends the
// record: for the replies of portmappers that leave the last-fragment bit out.
IoResult ReadFragment(RecordReader &r, std::vector<uint8_t> &fragment, size_t cap, int64_t deadline, bool *last);

}  // namespace vxi11
