// The catalogue utility library "CatalogShim": the contents of a catalogue package, in
// play order, as fixed-size records for programs that record them elsewhere (the MD
// player's dubbing list). Plain C calls; the records are task memory the caller frees with
// CoTaskMemFree.
//
// A content on the PC (a file, or a track of the PC's drive) has player 0; a track of a
// disc in CD changer n (1..3) has player 0x40 + n, the changer's slot as its disc and the
// number of its "TrackNN.cda" as its track. The title is CP932, cut on a character
// boundary to at most 199 bytes and terminated.
#pragma once

#include <cstdint>

#include "platform/types.h"

inline constexpr const char* kCatalogShimLibrary = "libCatalogShim.so";

struct DBUtilContentInfo {
  int32_t player;    // 0 the PC, 0x41..0x43 changer 1..3
  int32_t disc;      // the changer's slot (0 on the PC)
  int32_t track;     // the track of "TrackNN.cda", else 0
  int32_t reserved;  // 0
  double seconds;    // the length played
  char title[200];   // CP932, terminated
};
static_assert(sizeof(DBUtilContentInfo) == 224, "a record is 224 bytes");

using DBUTILHANDLE = void*;

extern "C" {
// Opens the content catalogue ("DatabaseFile"); 0 when it cannot be had. COM must be
// initialised on the calling thread.
DBUTILHANDLE DBUtilCreate();
// The records of the package's positions in play order; an order above 0 gives that one
// position only. TRUE with *records (task memory) and *count; FALSE with no records (null,
// 0) when the package or the position is not there or the catalogue fails.
BOOL DBUtilGetInfo(DBUTILHANDLE handle, LONG packageId, SHORT order, DBUtilContentInfo** records,
                   LONG* count);
// Closes what DBUtilCreate opened; records already handed out stay the caller's.
void DBUtilDelete(DBUTILHANDLE handle);
}

using DBUtilCreateFn = DBUTILHANDLE (*)();
using DBUtilGetInfoFn = BOOL (*)(DBUTILHANDLE, LONG, SHORT, DBUtilContentInfo**, LONG*);
using DBUtilDeleteFn = void (*)(DBUTILHANDLE);
