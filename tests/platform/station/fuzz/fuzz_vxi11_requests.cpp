// Arbitrary bytes as an RPC record the station's server decodes: the call header, then the
// arguments as every structure a call may carry, each of which must stay within the record
// and encode back to bytes that decode to the same; and the rest as a program message to the
// command module's System instrument, whose answer and error queue must stay bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/station/command_module.h"
#include "platform/vxi11/core.h"
#include "platform/vxi11/portmap.h"
#include "platform/vxi11/rpc.h"

namespace {

const uint8_t *begin_of_input, *end_of_input;

void Within(std::string_view v) {
  if (v.empty()) return;
  if ((const uint8_t *)v.data() < begin_of_input || (const uint8_t *)v.data() + v.size() > end_of_input) std::abort();
}

// Decodes T from a copy of d; what decodes must encode to bytes that decode to the same.
template <typename T>
void RoundTrip(vxi11::Decoder d) {
  T v;
  if (!vxi11::Get(d, &v)) return;
  vxi11::Encoder e;
  vxi11::Put(e, v);
  vxi11::Decoder again = vxi11::MakeDecoder(e.bytes.data(), e.bytes.size());
  T w;
  if (!vxi11::Get(again, &w) || again.left != 0) std::abort();
  vxi11::Encoder e2;
  vxi11::Put(e2, w);
  if (e2.bytes != e.bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  begin_of_input = data;
  end_of_input = data + size;
  vxi11::Decoder d = vxi11::MakeDecoder(data, size);
  vxi11::Call call;
  vxi11::GetCall(d, &call);
  if (d.left > size) std::abort();
  RoundTrip<vxi11::CreateLinkParms>(d);
  RoundTrip<vxi11::WriteParms>(d);
  RoundTrip<vxi11::ReadParms>(d);
  RoundTrip<vxi11::GenericParms>(d);
  RoundTrip<vxi11::LockParms>(d);
  RoundTrip<vxi11::EnableSrqParms>(d);
  RoundTrip<vxi11::DocmdParms>(d);
  RoundTrip<vxi11::RemoteFunc>(d);
  RoundTrip<vxi11::Mapping>(d);
  vxi11::WriteParms w;
  vxi11::Decoder copy = d;
  if (vxi11::Get(copy, &w)) Within(w.data);
  vxi11::Reply reply;
  copy = vxi11::MakeDecoder(data, size);
  vxi11::GetReply(copy, &reply);

  static station::SystemInstrument system;
  station::SystemExecute(system, std::string_view((const char *)data, size));
  if (system.errors.size() > 30 || system.output.size() > 4096 + size * 64) std::abort();
  return 0;
}
