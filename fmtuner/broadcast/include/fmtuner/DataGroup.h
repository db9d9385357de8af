// A reassembled data group with a good CRC, as the reception thread hands it to the user
// interface through the tuner's queue:
//
//   byte 0   the block's length modulo 256
//   byte 1   data type; byte 2 program number; byte 3 page number
//   byte 4   index of the last packet
//   5 ...    the payloads of packets 0 to the last, in index order (18 bytes each, 20 for
//            data type 13); the group's last two bytes are its CRC
//
// The block's length is 5 + (last index + 1) x the payload size.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

using DataGroup = std::vector<BYTE>;

// The data broadcast's CRC-16: the reflected CCITT polynomial (0x8408), table-driven,
// starting from `crc` (0 for a new group), no final XOR. A group is good when the
// remainder over all its bytes, its own two CRC bytes (low byte first) included, is 0.
WORD ComputeCrc16(const BYTE* data, size_t length, WORD crc = 0);
