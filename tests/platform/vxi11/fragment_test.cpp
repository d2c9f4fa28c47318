// One fragment at a time: for replies whose mark leaves the last-fragment bit out.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/vxi11/record.h"

using namespace vxi11;

TEST(RecordMarking, AFragmentIsReadAloneWithWhetherItEndsTheRecord) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const std::string bytes = std::string("\x00\x00\x00\x03" "abc" "\x80\x00\x00\x02" "de" "\x00\x00\x00\x09", 17);
  ASSERT_EQ(WriteAll(fds[1], bytes.data(), bytes.size(), DeadlineAfter(1000)), IoResult::OK);
  shutdown(fds[1], SHUT_WR);
  RecordReader r = MakeRecordReader(fds[0]);
  std::vector<uint8_t> fragment;
  bool last = true;
  ASSERT_EQ(ReadFragment(r, fragment, 16, DeadlineAfter(1000), &last), IoResult::OK);
  EXPECT_EQ(std::string(fragment.begin(), fragment.end()), "abc");
  EXPECT_FALSE(last);
  ASSERT_EQ(ReadFragment(r, fragment, 16, DeadlineAfter(1000), &last), IoResult::OK);
  EXPECT_EQ(std::string(fragment.begin(), fragment.end()), "de");
  EXPECT_TRUE(last);
  EXPECT_EQ(ReadFragment(r, fragment, 4, DeadlineAfter(1000), &last), IoResult::TOO_LONG);  // 9 over a cap of 4
  close(fds[0]);
  close(fds[1]);
}
