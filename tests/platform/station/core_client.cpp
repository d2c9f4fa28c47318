// The tests' VXI-11 client: blocking calls with a deadline, records through the codec.
#include "tests/platform/station/core_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vxi11;

// Sends one VXI-11 call at a time over a loopback TCP connection and decodes its reply. Connect
// must succeed first; then RoundTrip pairs Send with Receive, and the link, write and read helpers
// go through it with their own parameters. CoreClient carries the state between them: the socket,
// the last call's xid, and buffers reused from call to call. The destructor closes the socket,
// also after a connect that failed.
CoreClient::~CoreClient() {
  if (fd >= 0) close(fd);
}

bool Connect(CoreClient &c, uint16_t port) {
  c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (c.fd < 0 || connect(c.fd, (sockaddr *)&a, sizeof a) != 0) return false;
  int one = 1;
  setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  c.reader = MakeRecordReader(c.fd);
  return true;
}

bool Send(CoreClient &c, uint32_t prog, uint32_t proc, const std::function<void(Encoder &)> &put) {
  StartRecord(c.out);
  // The id grows before it is used, so c.xid names the last call sent, which RoundTrip compares
  // with the reply: after call 4, a late reply to call 3 makes it return false.
  PutCall(c.out, {++c.xid, prog, DEVICE_VERSION, proc});
  if (put) put(c.out);
  return SendRecord(c.fd, c.out, DeadlineAfter(5000)) == IoResult::OK;
}

bool Receive(CoreClient &c, Reply *reply, Decoder *results, uint32_t timeout_ms) {
  // The next Receive reads into the same c.reply, so decode the results before it.
  if (ReadRecord(c.reader, c.reply, RECORD_CAP, DeadlineAfter(timeout_ms)) != IoResult::OK) return false;
  *results = MakeDecoder(c.reply.data(), c.reply.size());
  return GetReply(*results, reply);
}

bool RoundTrip(CoreClient &c, uint32_t prog, uint32_t proc, const std::function<void(Encoder &)> &put, Decoder *results,
          uint32_t timeout_ms) {
  Reply r;
  return Send(c, prog, proc, put) && Receive(c, &r, results, timeout_ms) && r.xid == c.xid && r.accepted &&
         r.accept == AcceptStat::SUCCESS;
}

int32_t CreateLink(CoreClient &c, const std::string &device, int32_t *lid, uint16_t *abort_port, bool lock,
                   uint32_t lock_timeout) {
  Decoder d;
  CreateLinkResp r;
  if (!RoundTrip(c, DEVICE_CORE, CREATE_LINK, [&](Encoder &e) { Put(e, CreateLinkParms{7, lock, lock_timeout, device}); },
            &d) ||
      !Get(d, &r))
    return -1;
  *lid = r.lid;
  if (abort_port) *abort_port = r.abort_port;
  return r.error;
}

int32_t Write(CoreClient &c, int32_t lid, const std::string &data, int32_t flags, uint32_t lock_timeout) {
  Decoder d;
  WriteResp r;
  if (!RoundTrip(c, DEVICE_CORE, DEVICE_WRITE, [&](Encoder &e) { Put(e, WriteParms{lid, 2000, lock_timeout, flags, data}); },
            &d) ||
      !Get(d, &r))
    return -1;
  return r.error;
}

int32_t Read(CoreClient &c, int32_t lid, std::string *data, int32_t *reason, uint32_t request_size,
             uint32_t io_timeout, int32_t flags, char term_char) {
  Decoder d;
  ReadResp r;
  // The client waits 10 s longer than the device may, 12000 ms for the default 2000, so that a
  // device timeout can come back as r.error and not as -1.
  if (!RoundTrip(c, DEVICE_CORE, DEVICE_READ,
            [&](Encoder &e) { Put(e, ReadParms{lid, request_size, io_timeout, 0, flags, term_char}); }, &d,
            io_timeout + 10000) ||
      !Get(d, &r))
    return -1;
  data->assign(r.data);
  if (reason) *reason = r.reason;
  return r.error;
}

std::string Query(CoreClient &c, int32_t lid, const std::string &query) {
  std::string answer;
  if (Write(c, lid, query) != 0) return "(write failed)";
  int32_t error = Read(c, lid, &answer);
  return error == 0 ? answer : "(read error " + std::to_string(error) + ")";
}
