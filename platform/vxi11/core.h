// The VXI-11 programs: DEVICE_CORE's procedures, DEVICE_ASYNC's device_abort and DEVICE_INTR's
// service request, with their arguments and results, flags, reasons and error codes.
#pragma once
#include <cstdint>
#include <string_view>
#include "platform/vxi11/xdr.h"

namespace vxi11 {

constexpr uint32_t DEVICE_CORE = 0x0607AF;
constexpr uint32_t DEVICE_ASYNC = 0x0607B0;
constexpr uint32_t DEVICE_INTR = 0x0607B1;
constexpr uint32_t DEVICE_VERSION = 1;  // of all three programs

enum Procedure : uint32_t {
  PROC_NULL = 0,  // every program answers it, with no arguments and no results
  DEVICE_ABORT = 1,  // DEVICE_ASYNC
  CREATE_LINK = 10,
  DEVICE_WRITE = 11,
  DEVICE_READ = 12,
  DEVICE_READSTB = 13,
  DEVICE_TRIGGER = 14,
  DEVICE_CLEAR = 15,
  DEVICE_REMOTE = 16,
  DEVICE_LOCAL = 17,
  DEVICE_LOCK = 18,
  DEVICE_UNLOCK = 19,
  DEVICE_ENABLE_SRQ = 20,
  DEVICE_DOCMD = 22,
  DESTROY_LINK = 23,
  CREATE_INTR_CHAN = 25,
  DESTROY_INTR_CHAN = 26,
  DEVICE_INTR_SRQ = 30,  // DEVICE_INTR, called by the server
};

// Operation flags.
constexpr int32_t FLAG_WAITLOCK = 1;    // wait up to lock_timeout for another link's lock
constexpr int32_t FLAG_END = 8;         // device_write: the message ends with this piece
constexpr int32_t FLAG_TERMCHRSET = 128;  // device_read: termChar ends the read
// Why a device_read ended.
constexpr int32_t REASON_REQCNT = 1;  // requestSize bytes were read
constexpr int32_t REASON_CHR = 2;     // termChar was read
constexpr int32_t REASON_END = 4;     // the message ended

enum DeviceError : int32_t {
  ERR_NONE = 0,
  ERR_SYNTAX = 1,
  ERR_NOT_ACCESSIBLE = 3,
  ERR_INVALID_LINK = 4,
  ERR_PARAMETER = 5,
  ERR_NO_CHANNEL = 6,
  ERR_NOT_SUPPORTED = 8,
  ERR_OUT_OF_RESOURCES = 9,
  ERR_LOCKED = 11,
  ERR_NOT_LOCKED = 12,
  ERR_IO_TIMEOUT = 15,
  ERR_IO = 17,
  ERR_INVALID_ADDRESS = 21,
  ERR_ABORT = 23,
  ERR_CHANNEL_ESTABLISHED = 29,
};

// The longest message data (device_write, device_read, device_docmd) this side takes.
constexpr size_t DATA_CAP = 1 << 20;
constexpr size_t DEVICE_NAME_CAP = 256;
constexpr size_t SRQ_HANDLE_CAP = 40;
constexpr uint32_t DEVICE_TCP = 0;  // interrupt channel families
constexpr uint32_t DEVICE_UDP = 1;

// The views below point into the bytes they were decoded from.
struct CreateLinkParms {
  int32_t client_id = 0;
  bool lock_device = false;
  uint32_t lock_timeout = 0;
  std::string_view device;
};
struct CreateLinkResp {
  int32_t error = 0;
  int32_t lid = 0;
  uint16_t abort_port = 0;
  uint32_t max_recv_size = 0;
};
struct WriteParms {
  int32_t lid = 0;
  uint32_t io_timeout = 0;
  uint32_t lock_timeout = 0;
  int32_t flags = 0;
  std::string_view data;
};
struct WriteResp {
  int32_t error = 0;
  uint32_t size = 0;
};
struct ReadParms {
  int32_t lid = 0;
  uint32_t request_size = 0;
  uint32_t io_timeout = 0;
  uint32_t lock_timeout = 0;
  int32_t flags = 0;
  char term_char = 0;
};
struct ReadResp {
  int32_t error = 0;
  int32_t reason = 0;
  std::string_view data;
};
struct ReadStbResp {
  int32_t error = 0;
  uint8_t stb = 0;
};
// device_readstb, _trigger, _clear, _remote and _local.
struct GenericParms {
  int32_t lid = 0;
  int32_t flags = 0;
  uint32_t lock_timeout = 0;
  uint32_t io_timeout = 0;
};
struct LockParms {
  int32_t lid = 0;
  int32_t flags = 0;
  uint32_t lock_timeout = 0;
};
struct EnableSrqParms {
  int32_t lid = 0;
  bool enable = false;
  std::string_view handle;
};
struct DocmdParms {
  int32_t lid = 0;
  int32_t flags = 0;
  uint32_t io_timeout = 0;
  uint32_t lock_timeout = 0;
  int32_t cmd = 0;
  bool network_order = false;
  int32_t data_size = 0;
  std::string_view data_in;
};
struct DocmdResp {
  int32_t error = 0;
  std::string_view data_out;
};
// create_intr_chan's arguments: where the server calls back.
struct RemoteFunc {
  uint32_t host_addr = 0;
  uint32_t host_port = 0;
  uint32_t prog_num = 0;
  uint32_t prog_vers = 0;
  uint32_t prog_family = 0;
};
// device_intr_srq's argument.
struct SrqParms {
  std::string_view handle;
};
// The result of the procedures that give only an error code (destroy_link's argument, the
// link id, is a plain PutI32/GetI32 too; so is device_abort's).
struct ErrorResp {
  int32_t error = 0;
};

// Each Get returns false, and leaves d failed, when the bytes do not hold the whole structure
// or a length is over its cap.
void Put(Encoder &e, const CreateLinkParms &v);
bool Get(Decoder &d, CreateLinkParms *v);
void Put(Encoder &e, const CreateLinkResp &v);
bool Get(Decoder &d, CreateLinkResp *v);
void Put(Encoder &e, const WriteParms &v);
bool Get(Decoder &d, WriteParms *v);
void Put(Encoder &e, const WriteResp &v);
bool Get(Decoder &d, WriteResp *v);
void Put(Encoder &e, const ReadParms &v);
bool Get(Decoder &d, ReadParms *v);
void Put(Encoder &e, const ReadResp &v);
bool Get(Decoder &d, ReadResp *v);
void Put(Encoder &e, const ReadStbResp &v);
bool Get(Decoder &d, ReadStbResp *v);
void Put(Encoder &e, const GenericParms &v);
bool Get(Decoder &d, GenericParms *v);
void Put(Encoder &e, const LockParms &v);
bool Get(Decoder &d, LockParms *v);
void Put(Encoder &e, const EnableSrqParms &v);
bool Get(Decoder &d, EnableSrqParms *v);
void Put(Encoder &e, const DocmdParms &v);
bool Get(Decoder &d, DocmdParms *v);
void Put(Encoder &e, const DocmdResp &v);
bool Get(Decoder &d, DocmdResp *v);
void Put(Encoder &e, const RemoteFunc &v);
bool Get(Decoder &d, RemoteFunc *v);
void Put(Encoder &e, const SrqParms &v);
bool Get(Decoder &d, SrqParms *v);
void Put(Encoder &e, const ErrorResp &v);
bool Get(Decoder &d, ErrorResp *v);

// The error code's meaning, for messages ("I/O timeout"); "unknown error" for others.
const char *DeviceErrorText(int32_t error);

}  // namespace vxi11
