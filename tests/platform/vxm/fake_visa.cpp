// The VISA functions the driver calls, over one scripted instrument: writes are recorded,
// a query's answer is read back with the termination character and count rules of VISA.
#include "tests/platform/vxm/fake_visa.h"

#include <cstring>
#include <deque>
#include <map>
#include "platform/visa/visa.h"

namespace fakevisa {
namespace {

constexpr ViSession RM = 0x10001;
constexpr ViSession INSTRUMENT = 0x10002;

// The answers of a good VK-9; queries not here are answered with "1".
const std::map<std::string, std::string> GOOD = {
    {"*IDN?", "VXM,VK-9,10001,1.0\n"},
    {"SYST:ERR?", "+0,\"No error\"\n"},
    {"CONF?", "\"VOLT +1.000000E+01,+3.000000E-06\"\n"},
    {"READ?", "+1.23456700E+00\n"},
    {"*TST?", "+0\n"},
};

struct Instrument {
  std::map<std::string, std::deque<Answer>> scripts;
  std::function<Answer(const std::string &)> answerWith;
  std::vector<std::string> sent;
  std::string pending;
  ViSession openAs = INSTRUMENT;
  std::vector<std::string> throwing;
  std::exception_ptr thrown;
  bool open = false;
  bool termchar = false;
} instrument;

void ThrowWhenAsked(const char *function) {
  for (const std::string &f : instrument.throwing)
    if (f == function) std::rethrow_exception(instrument.thrown);
}

Answer AnswerTo(const std::string &query) {
  if (instrument.answerWith) return instrument.answerWith(query);
  auto script = instrument.scripts.find(query);
  if (script != instrument.scripts.end() && !script->second.empty()) {
    Answer a = script->second.front();
    script->second.pop_front();
    return a;
  }
  auto good = GOOD.find(query);
  return {good != GOOD.end() ? good->second : "1\n"};
}

}  // namespace

void Reset() { instrument = Instrument{}; }

void Script(const std::string &query, std::vector<Answer> answers) {
  auto &queue = instrument.scripts[query];
  queue.insert(queue.end(), answers.begin(), answers.end());
}

void AnswerWith(std::function<Answer(const std::string &)> fn) { instrument.answerWith = std::move(fn); }

void OpenAs(ViSession vi) { instrument.openAs = vi; }

void ThrowFrom(std::vector<std::string> functions, std::exception_ptr exception) {
  instrument.throwing = std::move(functions);
  instrument.thrown = std::move(exception);
}

bool IsOpen() { return instrument.open; }

const std::vector<std::string> &Sent() { return instrument.sent; }

}  // namespace fakevisa

using fakevisa::instrument;

VISA_API ViStatus viOpenDefaultRM(ViSession *rm) {
  fakevisa::ThrowWhenAsked("viOpenDefaultRM");
  *rm = fakevisa::RM;
  return VI_SUCCESS;
}

VISA_API ViStatus viOpen(ViSession, ViConstRsrc name, ViAccessMode, ViUInt32, ViSession *vi) {
  fakevisa::ThrowWhenAsked("viOpen");
  *vi = VI_NULL;
  if (std::strcmp(name, fakevisa::DESCRIPTOR) != 0) return VI_ERROR_RSRC_NFOUND;
  instrument.open = true;
  instrument.pending.clear();
  *vi = instrument.openAs;
  return VI_SUCCESS;
}

VISA_API ViStatus viClose(ViObject vi) {
  fakevisa::ThrowWhenAsked("viClose");
  if (vi == instrument.openAs) instrument.open = false;
  return VI_SUCCESS;
}

VISA_API ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
  fakevisa::ThrowWhenAsked("viSetAttribute");
  if (vi != instrument.openAs || !instrument.open) return VI_ERROR_INV_OBJECT;
  if (attr == VI_ATTR_TERMCHAR_EN) instrument.termchar = value != 0;
  return VI_SUCCESS;
}

VISA_API ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32 *retCount) {
  fakevisa::ThrowWhenAsked("viWrite");
  if (vi != instrument.openAs || !instrument.open) return VI_ERROR_INV_OBJECT;
  std::string line(reinterpret_cast<const char *>(buf), count);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  instrument.sent.push_back(line);
  instrument.pending.clear();
  bool silent = false;
  if (!line.empty() && line.back() == '?') {
    fakevisa::Answer a = fakevisa::AnswerTo(line);
    instrument.pending = a.bytes;
    silent = a.silent;
  }
  if (silent) instrument.pending.clear();
  *retCount = count;
  return VI_SUCCESS;
}

VISA_API ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32 *retCount) {
  fakevisa::ThrowWhenAsked("viRead");
  *retCount = 0;
  if (vi != instrument.openAs || !instrument.open) return VI_ERROR_INV_OBJECT;
  if (instrument.pending.empty()) return VI_ERROR_TMO;
  size_t n = 0;
  ViStatus st = VI_SUCCESS_MAX_CNT;
  while (n < count && n < instrument.pending.size()) {
    char c = instrument.pending[n++];
    if (instrument.termchar && c == '\n') {
      st = VI_SUCCESS_TERM_CHAR;
      break;
    }
  }
  if (st == VI_SUCCESS_MAX_CNT && n == instrument.pending.size()) st = VI_SUCCESS;
  std::memcpy(buf, instrument.pending.data(), n);
  instrument.pending.erase(0, n);
  *retCount = static_cast<ViUInt32>(n);
  return st;
}

VISA_API ViStatus viClear(ViSession vi) {
  fakevisa::ThrowWhenAsked("viClear");
  if (vi != instrument.openAs || !instrument.open) return VI_ERROR_INV_OBJECT;
  instrument.sent.push_back("viClear");
  instrument.pending.clear();
  return VI_SUCCESS;
}
