// SPDX-License-Identifier: MIT
// Scalar types of the VISA C interface, as the program and the driver use them (C11 and C++).
#pragma once
#include <stdint.h>

typedef int32_t ViStatus;
typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef uint8_t ViUInt8;
typedef double ViReal64;
typedef uint16_t ViBoolean;
typedef char ViChar;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViObject ViFindList;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
typedef ViUInt32 ViEventType;
typedef ViUInt16 ViEventMech;
typedef ViChar *ViString;
typedef const ViChar *ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViUInt8 *ViBuf;
typedef const ViUInt8 *ViConstBuf;
typedef void *ViAddr;
typedef uint64_t ViAttrState;  // wide enough for every attribute value on 64-bit hosts

#define VI_SUCCESS ((ViStatus)0)
#define VI_NULL ((ViSession)0)
#define VI_TRUE ((ViBoolean)1)
#define VI_FALSE ((ViBoolean)0)
