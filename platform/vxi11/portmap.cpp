// XDR of the portmapper's mapping.
#include "platform/vxi11/portmap.h"

namespace vxi11 {

void Put(Encoder &e, const Mapping &v) {
  PutU32(e, v.prog);
  PutU32(e, v.vers);
  PutU32(e, v.prot);
  PutU32(e, v.port);
}

bool Get(Decoder &d, Mapping *v) {
  v->prog = GetU32(d);
  v->vers = GetU32(d);
  v->prot = GetU32(d);
  v->port = GetU32(d);
  return !d.failed;
}

}  // namespace vxi11
