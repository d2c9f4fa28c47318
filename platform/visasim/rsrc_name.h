// Parsing of resource descriptors: interface type and board, class, canonical name.
#pragma once
#include <string>
#include <vector>
#include "platform/visa/visatype.h"

struct RsrcName {
  ViUInt16 intf_type;
  ViUInt16 intf_num;
  std::string rsrc_class;  // INSTR, SOCKET, BACKPLANE, ...; INSTR when the descriptor names none
  std::string expanded;    // the canonical name: board, defaults and class written, numbers
                           // without leading zeros, other fields as written
  std::string canonical;   // the same in upper case: for comparing
};

// False when name is not a descriptor of a known interface type and class with the
// address fields that class needs.
bool rsrc_name_parse(const char *name, RsrcName *out);

// Where the field of s that starts at p ends: at the next "::", or at the end; a "::" inside
// the IPv6 address in brackets a field may start with ("[::1]", "[::1],4000") ends nothing.
size_t rsrc_field_end(const std::string &s, size_t p);

// viParseRsrcEx's answer for name, written where the outputs are not null (the texts up to
// 256 bytes): VI_SUCCESS with its interface, class and expanded name and no alias, or
// VI_ERROR_INV_RSRC_NAME.
ViStatus rsrc_name_report(const char *name, ViUInt16 *intf_type, ViUInt16 *intf_num, ViChar rsrc_class[],
                          ViChar expanded[], ViChar alias[]);
