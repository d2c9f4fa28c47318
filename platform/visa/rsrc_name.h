// Parsing of resource descriptors: interface type and board, class, canonical name.
#pragma once
#include <string>
#include "platform/visa/visatype.h"

struct RsrcName {
  ViUInt16 intf_type;
  ViUInt16 intf_num;
  std::string rsrc_class;  // INSTR, BACKPLANE, ...; INSTR when the descriptor names none
  std::string canonical;   // upper-case, board number and class always written: for comparing
  std::string expanded;    // the same with the address as written
};

// False when name is not a descriptor of a known interface type.
bool rsrc_name_parse(const char *name, RsrcName *out);
