// XDR of the VXI-11 arguments and results, field by field in the order of the protocol's RPCL.
#include "platform/vxi11/core.h"

namespace vxi11 {

void Put(Encoder &e, const CreateLinkParms &v) {
  PutI32(e, v.client_id);
  PutBool(e, v.lock_device);
  PutU32(e, v.lock_timeout);
  PutOpaque(e, v.device);
}
bool Get(Decoder &d, CreateLinkParms *v) {
  v->client_id = GetI32(d);
  v->lock_device = GetBool(d);
  v->lock_timeout = GetU32(d);
  v->device = GetOpaque(d, DEVICE_NAME_CAP);
  return !d.failed;
}

// Unsigned short and char travel as 32-bit units; like other XDR decoders, the unit is cut
// to the field's width.
void Put(Encoder &e, const CreateLinkResp &v) {
  PutI32(e, v.error);
  PutI32(e, v.lid);
  PutU32(e, v.abort_port);
  PutU32(e, v.max_recv_size);
}
bool Get(Decoder &d, CreateLinkResp *v) {
  v->error = GetI32(d);
  v->lid = GetI32(d);
  v->abort_port = (uint16_t)GetU32(d);
  v->max_recv_size = GetU32(d);
  return !d.failed;
}

void Put(Encoder &e, const WriteParms &v) {
  PutI32(e, v.lid);
  PutU32(e, v.io_timeout);
  PutU32(e, v.lock_timeout);
  PutI32(e, v.flags);
  PutOpaque(e, v.data);
}
bool Get(Decoder &d, WriteParms *v) {
  v->lid = GetI32(d);
  v->io_timeout = GetU32(d);
  v->lock_timeout = GetU32(d);
  v->flags = GetI32(d);
  v->data = GetOpaque(d, DATA_CAP);
  return !d.failed;
}

void Put(Encoder &e, const WriteResp &v) {
  PutI32(e, v.error);
  PutU32(e, v.size);
}
bool Get(Decoder &d, WriteResp *v) {
  v->error = GetI32(d);
  v->size = GetU32(d);
  return !d.failed;
}

void Put(Encoder &e, const ReadParms &v) {
  PutI32(e, v.lid);
  PutU32(e, v.request_size);
  PutU32(e, v.io_timeout);
  PutU32(e, v.lock_timeout);
  PutI32(e, v.flags);
  PutI32(e, (uint8_t)v.term_char);
}
bool Get(Decoder &d, ReadParms *v) {
  v->lid = GetI32(d);
  v->request_size = GetU32(d);
  v->io_timeout = GetU32(d);
  v->lock_timeout = GetU32(d);
  v->flags = GetI32(d);
  v->term_char = (char)GetU32(d);
  return !d.failed;
}

void Put(Encoder &e, const ReadResp &v) {
  PutI32(e, v.error);
  PutI32(e, v.reason);
  PutOpaque(e, v.data);
}
bool Get(Decoder &d, ReadResp *v) {
  v->error = GetI32(d);
  v->reason = GetI32(d);
  v->data = GetOpaque(d, DATA_CAP);
  return !d.failed;
}

void Put(Encoder &e, const ReadStbResp &v) {
  PutI32(e, v.error);
  PutU32(e, v.stb);
}
bool Get(Decoder &d, ReadStbResp *v) {
  v->error = GetI32(d);
  v->stb = (uint8_t)GetU32(d);
  return !d.failed;
}

void Put(Encoder &e, const GenericParms &v) {
  PutI32(e, v.lid);
  PutI32(e, v.flags);
  PutU32(e, v.lock_timeout);
  PutU32(e, v.io_timeout);
}
bool Get(Decoder &d, GenericParms *v) {
  v->lid = GetI32(d);
  v->flags = GetI32(d);
  v->lock_timeout = GetU32(d);
  v->io_timeout = GetU32(d);
  return !d.failed;
}

void Put(Encoder &e, const LockParms &v) {
  PutI32(e, v.lid);
  PutI32(e, v.flags);
  PutU32(e, v.lock_timeout);
}
bool Get(Decoder &d, LockParms *v) {
  v->lid = GetI32(d);
  v->flags = GetI32(d);
  v->lock_timeout = GetU32(d);
  return !d.failed;
}

void Put(Encoder &e, const EnableSrqParms &v) {
  PutI32(e, v.lid);
  PutBool(e, v.enable);
  PutOpaque(e, v.handle);
}
bool Get(Decoder &d, EnableSrqParms *v) {
  v->lid = GetI32(d);
  v->enable = GetBool(d);
  v->handle = GetOpaque(d, SRQ_HANDLE_CAP);
  return !d.failed;
}

void Put(Encoder &e, const DocmdParms &v) {
  PutI32(e, v.lid);
  PutI32(e, v.flags);
  PutU32(e, v.io_timeout);
  PutU32(e, v.lock_timeout);
  PutI32(e, v.cmd);
  PutBool(e, v.network_order);
  PutI32(e, v.data_size);
  PutOpaque(e, v.data_in);
}
bool Get(Decoder &d, DocmdParms *v) {
  v->lid = GetI32(d);
  v->flags = GetI32(d);
  v->io_timeout = GetU32(d);
  v->lock_timeout = GetU32(d);
  v->cmd = GetI32(d);
  v->network_order = GetBool(d);
  v->data_size = GetI32(d);
  v->data_in = GetOpaque(d, DATA_CAP);
  return !d.failed;
}

void Put(Encoder &e, const DocmdResp &v) {
  PutI32(e, v.error);
  PutOpaque(e, v.data_out);
}
bool Get(Decoder &d, DocmdResp *v) {
  v->error = GetI32(d);
  v->data_out = GetOpaque(d, DATA_CAP);
  return !d.failed;
}

void Put(Encoder &e, const RemoteFunc &v) {
  PutU32(e, v.host_addr);
  PutU32(e, v.host_port);
  PutU32(e, v.prog_num);
  PutU32(e, v.prog_vers);
  PutU32(e, v.prog_family);
}
bool Get(Decoder &d, RemoteFunc *v) {
  v->host_addr = GetU32(d);
  v->host_port = GetU32(d);
  v->prog_num = GetU32(d);
  v->prog_vers = GetU32(d);
  v->prog_family = GetU32(d);
  if (v->prog_family > DEVICE_UDP) d.failed = true;  // an enum of two values
  return !d.failed;
}

void Put(Encoder &e, const SrqParms &v) { PutOpaque(e, v.handle); }
bool Get(Decoder &d, SrqParms *v) {
  v->handle = GetOpaque(d, SRQ_HANDLE_CAP);
  return !d.failed;
}

void Put(Encoder &e, const ErrorResp &v) { PutI32(e, v.error); }
bool Get(Decoder &d, ErrorResp *v) {
  v->error = GetI32(d);
  return !d.failed;
}

const char *DeviceErrorText(int32_t error) {
  static const struct {
    int32_t code;
    const char *text;
  } texts[] = {
      {ERR_NONE, "no error"},
      {ERR_SYNTAX, "syntax error"},
      {ERR_NOT_ACCESSIBLE, "device not accessible"},
      {ERR_INVALID_LINK, "invalid link identifier"},
      {ERR_PARAMETER, "parameter error"},
      {ERR_NO_CHANNEL, "channel not established"},
      {ERR_NOT_SUPPORTED, "operation not supported"},
      {ERR_OUT_OF_RESOURCES, "out of resources"},
      {ERR_LOCKED, "device locked by another link"},
      {ERR_NOT_LOCKED, "no lock held by this link"},
      {ERR_IO_TIMEOUT, "I/O timeout"},
      {ERR_IO, "I/O error"},
      {ERR_INVALID_ADDRESS, "invalid address"},
      {ERR_ABORT, "abort"},
      {ERR_CHANNEL_ESTABLISHED, "channel already established"},
  };
  for (const auto &t : texts)
    if (t.code == error) return t.text;
  return "unknown error";
}

}  // namespace vxi11
