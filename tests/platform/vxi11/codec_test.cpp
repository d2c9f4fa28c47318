// The XDR of the RPC headers and of the VXI-11 and portmapper structures: the bytes on the wire
// field by field, and decoding that fails cleanly on anything short, over-long or malformed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "platform/vxi11/core.h"
#include "platform/vxi11/portmap.h"
#include "platform/vxi11/rpc.h"
#include "platform/vxi11/xdr.h"

using namespace vxi11;

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  Encoder e;
  for (uint32_t w : words) PutU32(e, w);
  return e.bytes;
}

template <typename T>
std::vector<uint8_t> Encode(const T &v) {
  Encoder e;
  Put(e, v);
  return e.bytes;
}

// A structure's encoding, the words it must be, and a decoder that re-encodes what it got.
struct WireCase {
  const char *name;
  std::vector<uint8_t> encoded;
  std::vector<uint8_t> expected;
  std::function<bool(Decoder &, std::vector<uint8_t> *)> decode;
};

template <typename T>
std::function<bool(Decoder &, std::vector<uint8_t> *)> Decode() {
  return [](Decoder &d, std::vector<uint8_t> *again) {
    T v;
    bool ok = Get(d, &v);
    if (ok) *again = Encode(v);
    return ok;
  };
}

std::vector<WireCase> WireCases() {
  const uint32_t ab = 'a' << 24 | 'b' << 16;  // "ab" and its padding
  const uint32_t inst = 'i' << 24 | 'n' << 16 | 's' << 8 | 't';
  const uint32_t zero = '0' << 24;
  return {
      {"create_link parms", Encode(CreateLinkParms{-7, true, 3000, "inst0"}),
       Words({0xFFFFFFF9, 1, 3000, 5, inst, zero}), Decode<CreateLinkParms>()},
      {"create_link resp", Encode(CreateLinkResp{0, 12, 40123, 1 << 20}), Words({0, 12, 40123, 1 << 20}),
       Decode<CreateLinkResp>()},
      {"device_write parms", Encode(WriteParms{3, 2000, 1000, FLAG_END, "ab"}),
       Words({3, 2000, 1000, 8, 2, ab}), Decode<WriteParms>()},
      {"device_write resp", Encode(WriteResp{ERR_IO_TIMEOUT, 5}), Words({15, 5}), Decode<WriteResp>()},
      {"device_read parms", Encode(ReadParms{3, 512, 2000, 1000, FLAG_TERMCHRSET, '\n'}),
       Words({3, 512, 2000, 1000, 128, 10}), Decode<ReadParms>()},
      {"device_read parms, a high term char", Encode(ReadParms{3, 512, 2000, 1000, FLAG_TERMCHRSET, '\xB5'}),
       Words({3, 512, 2000, 1000, 128, 0xB5}), Decode<ReadParms>()},
      {"device_read resp", Encode(ReadResp{0, REASON_END | REASON_CHR, "ab"}), Words({0, 6, 2, ab}),
       Decode<ReadResp>()},
      {"device_readstb resp", Encode(ReadStbResp{0, 0x60}), Words({0, 0x60}), Decode<ReadStbResp>()},
      // Its timeouts come in the other order from the read's and write's.
      {"generic parms", Encode(GenericParms{3, FLAG_WAITLOCK, 1000, 2000}), Words({3, 1, 1000, 2000}),
       Decode<GenericParms>()},
      {"device_lock parms", Encode(LockParms{3, FLAG_WAITLOCK, 5000}), Words({3, 1, 5000}), Decode<LockParms>()},
      {"device_enable_srq parms", Encode(EnableSrqParms{3, true, "ab"}), Words({3, 1, 2, ab}),
       Decode<EnableSrqParms>()},
      {"device_docmd parms", Encode(DocmdParms{3, 0, 2000, 1000, 0x020000, true, 2, "ab"}),
       Words({3, 0, 2000, 1000, 0x020000, 1, 2, 2, ab}), Decode<DocmdParms>()},
      {"device_docmd resp", Encode(DocmdResp{ERR_NOT_SUPPORTED, ""}), Words({8, 0}), Decode<DocmdResp>()},
      {"create_intr_chan parms", Encode(RemoteFunc{0x7F000001, 1022, DEVICE_INTR, 1, DEVICE_TCP}),
       Words({0x7F000001, 1022, DEVICE_INTR, 1, 0}), Decode<RemoteFunc>()},
      {"device_intr_srq parms", Encode(SrqParms{"ab"}), Words({2, ab}), Decode<SrqParms>()},
      {"device error", Encode(ErrorResp{ERR_ABORT}), Words({23}), Decode<ErrorResp>()},
      {"portmapper mapping", Encode(Mapping{DEVICE_CORE, 1, PMAP_IPPROTO_TCP, 40123}),
       Words({0x0607AF, 1, 6, 40123}), Decode<Mapping>()},
  };
}

TEST(Vxi11Codec, EveryStructureGoesOnTheWireFieldByFieldAndDecodesBack) {
  for (const WireCase &c : WireCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoded, c.expected);
    Decoder d = MakeDecoder(c.encoded.data(), c.encoded.size());
    std::vector<uint8_t> again;
    ASSERT_TRUE(c.decode(d, &again));
    EXPECT_EQ(d.left, 0u);
    EXPECT_EQ(again, c.encoded);
  }
}

TEST(Vxi11Codec, EveryShortenedStructureFailsWithoutReadingPastItsEnd) {
  for (const WireCase &c : WireCases()) {
    SCOPED_TRACE(c.name);
    for (size_t size = 0; size < c.encoded.size(); ++size) {
      // A copy of exactly that many bytes, so that a read past them is the sanitizers' finding.
      std::vector<uint8_t> prefix(c.encoded.begin(), c.encoded.begin() + (long)size);
      Decoder d = MakeDecoder(prefix.data(), prefix.size());
      std::vector<uint8_t> again;
      EXPECT_FALSE(c.decode(d, &again)) << size << " bytes";
      EXPECT_TRUE(d.failed);
    }
  }
}

TEST(Vxi11Codec, LengthsOverTheCapOrPastTheEndAndBadBooleansFail) {
  std::string megabyte(DATA_CAP, 'x');
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    std::function<bool(Decoder &)> decode;
  } cases[] = {
      {"data of 1 MiB + 1", Encode(WriteParms{1, 0, 0, FLAG_END, megabyte + "y"}),
       [](Decoder &d) { WriteParms v; return Get(d, &v); }},
      {"a length of 4 GiB - 1 with no data", Words({1, 0, 0, 8, 0xFFFFFFFF}),
       [](Decoder &d) { WriteParms v; return Get(d, &v); }},
      {"a length past the end", Words({1, 0, 0, 8, 9, 0, 0}),
       [](Decoder &d) { WriteParms v; return Get(d, &v); }},
      {"data without its padding", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 'a'},
       [](Decoder &d) { ReadResp v; return Get(d, &v); }},
      {"a device name over its cap", Encode(CreateLinkParms{0, false, 0, std::string(DEVICE_NAME_CAP + 1, 'g')}),
       [](Decoder &d) { CreateLinkParms v; return Get(d, &v); }},
      {"an SRQ handle over 40 bytes", Encode(EnableSrqParms{1, true, std::string(41, 'h')}),
       [](Decoder &d) { EnableSrqParms v; return Get(d, &v); }},
      {"lockDevice 2", Words({0, 2, 0, 0}), [](Decoder &d) { CreateLinkParms v; return Get(d, &v); }},
      {"an address family of 2", Words({0, 0, 0, 0, 2}), [](Decoder &d) { RemoteFunc v; return Get(d, &v); }},
  };
  for (const Case &c : cases) {
    Decoder d = MakeDecoder(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(c.decode(d)) << c.name;
  }
  // Exactly at the caps is fine.
  std::vector<uint8_t> full = Encode(WriteParms{1, 0, 0, FLAG_END, megabyte});
  Decoder d = MakeDecoder(full.data(), full.size());
  WriteParms w;
  ASSERT_TRUE(Get(d, &w));
  EXPECT_EQ(w.data.size(), DATA_CAP);
}

TEST(RpcCodec, ACallHeaderDecodesWithAnyCredentialsUpToTheirCap) {
  Encoder e;
  PutCall(e, {0x1234, DEVICE_CORE, 1, DEVICE_READ});
  EXPECT_EQ(e.bytes, Words({0x1234, 0, 2, 0x0607AF, 1, 12, 0, 0, 0, 0}));

  // A call whose credential (flavour 1) has a body of size bytes, and no verifier.
  auto with_credential_body = [](size_t size) {
    Encoder c;
    for (uint32_t w : {7u, 0u, 2u, 0x0607AFu, 1u, 12u, 1u}) PutU32(c, w);
    PutOpaque(c, std::string(size, 'c'));
    PutU32(c, 0);
    PutU32(c, 0);
    return c.bytes;
  };
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    CallCheck check;
  } cases[] = {
      {"no credentials", e.bytes, CallCheck::OK},
      {"AUTH_SYS credentials", Words({7, 0, 2, 0x0607AF, 1, 12, 1, 8, 11, 22, 0, 0}), CallCheck::OK},
      {"a body of 400 bytes", with_credential_body(400), CallCheck::OK},
      {"a body of 401 bytes", with_credential_body(401), CallCheck::GARBAGE},
      {"a reply", Words({7, 1, 0, 0, 0, 0}), CallCheck::NOT_A_CALL},
      {"RPC version 3", Words({7, 0, 3, 0x0607AF, 1, 12, 0, 0, 0, 0}), CallCheck::RPC_VERSION},
      {"cut before its verifier", Words({7, 0, 2, 0x0607AF, 1, 12, 0, 0}), CallCheck::GARBAGE},
      {"only an xid", Words({7}), CallCheck::GARBAGE},
  };
  for (const Case &c : cases) {
    Decoder d = MakeDecoder(c.bytes.data(), c.bytes.size());
    Call call;
    EXPECT_EQ(GetCall(d, &call), c.check) << c.name;
    EXPECT_EQ(call.xid, c.bytes.size() >= 4 ? c.bytes[3] | c.bytes[2] << 8 : 0u) << c.name;
    if (c.check == CallCheck::OK) {
      EXPECT_EQ(call.prog, DEVICE_CORE) << c.name;
      EXPECT_EQ(call.proc, DEVICE_READ) << c.name;
      EXPECT_EQ(d.left, 0u) << c.name;
    }
  }
}

TEST(RpcCodec, EveryReplyFormGoesOnTheWireAndDecodesBack) {
  auto accepted = [](AcceptStat s, uint32_t low = 0, uint32_t high = 0) {
    Reply r;
    r.xid = 9;
    r.accept = s;
    r.low = low;
    r.high = high;
    return r;
  };
  auto denied = [](RejectStat s, uint32_t low, uint32_t high, uint32_t auth) {
    Reply r;
    r.xid = 9;
    r.accepted = false;
    r.reject = s;
    r.low = low;
    r.high = high;
    r.auth_stat = auth;
    return r;
  };
  struct Case {
    Reply reply;
    std::vector<uint8_t> wire;
  } cases[] = {
      {accepted(AcceptStat::SUCCESS), Words({9, 1, 0, 0, 0, 0})},
      {accepted(AcceptStat::PROG_UNAVAIL), Words({9, 1, 0, 0, 0, 1})},
      {accepted(AcceptStat::PROG_MISMATCH, 1, 1), Words({9, 1, 0, 0, 0, 2, 1, 1})},
      {accepted(AcceptStat::PROC_UNAVAIL), Words({9, 1, 0, 0, 0, 3})},
      {accepted(AcceptStat::GARBAGE_ARGS), Words({9, 1, 0, 0, 0, 4})},
      {accepted(AcceptStat::SYSTEM_ERR), Words({9, 1, 0, 0, 0, 5})},
      {denied(RejectStat::RPC_MISMATCH, 2, 2, 0), Words({9, 1, 1, 0, 2, 2})},
      {denied(RejectStat::AUTH_ERROR, 0, 0, 2), Words({9, 1, 1, 1, 2})},
  };
  for (const Case &c : cases) {
    Encoder e;
    PutReply(e, c.reply);
    EXPECT_EQ(e.bytes, c.wire);
    for (size_t size = 0; size <= c.wire.size(); ++size) {
      std::vector<uint8_t> prefix(c.wire.begin(), c.wire.begin() + (long)size);
      Decoder d = MakeDecoder(prefix.data(), prefix.size());
      Reply r;
      bool whole = size == c.wire.size();
      ASSERT_EQ(GetReply(d, &r), whole) << size << " of " << c.wire.size();
      if (!whole) continue;
      EXPECT_EQ(r.accepted, c.reply.accepted);
      EXPECT_EQ(r.accept, c.reply.accept);
      EXPECT_EQ(r.reject, c.reply.reject);
      EXPECT_EQ(r.low, c.reply.low);
      EXPECT_EQ(r.high, c.reply.high);
      EXPECT_EQ(r.auth_stat, c.reply.auth_stat);
    }
  }
  // Not replies: a call, an unknown reply status, an unknown accept status.
  for (const std::vector<uint8_t> &bytes : {Words({9, 0, 2}), Words({9, 1, 2}), Words({9, 1, 0, 0, 0, 6})}) {
    Decoder d = MakeDecoder(bytes.data(), bytes.size());
    Reply r;
    EXPECT_FALSE(GetReply(d, &r));
  }
}

}  // namespace
