// The names the LAN library reads: DMM_VXI11's command modules, LAN instruments
// (TCPIP[n]::HOST[,PORT]::DEVICE::INSTR) and the mainframes' GPIB-VXI<i>::<LA>::INSTR.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A VXI-11 device on the LAN.
struct LanAddress {
  uint16_t board;    // the n of TCPIPn
  std::string host;
  uint16_t port;     // 0: ask the host's portmapper
  std::string device;  // the VXI-11 device name, e.g. gpib0,9 or inst0
};

// Parses a LAN instrument's name. strict: the form of a DMM_VXI11 entry, with its device and
// class written; otherwise VISA's, where the device defaults to inst0 and ::INSTR may be left
// out. False with what is wrong in *why.
bool lan_parse_address(const std::string &name, bool strict, LanAddress *out, std::string *why);

// Parses DMM_VXI11: one command module per entry, separated by ';'. False with one line
// naming the entry and what is wrong in *message.
bool lan_parse_modules(const char *text, std::vector<LanAddress> *out, std::string *message);

// Parses GPIB-VXI<i>::<LA>[::INSTR] (also with the secondary address 0 that pyvisa writes into
// it); false for any other name.
bool lan_parse_gpib_vxi(const std::string &name, uint16_t *intf, uint16_t *la);

// The canonical name of each kind.
std::string lan_gpib_vxi_name(unsigned intf, unsigned la);
std::string lan_address_name(const LanAddress &a);
