// The outside deck driver library "DeckGate", as the port server uses it: the named event
// by which the port server tells the driver that it holds the deck (while it is set the
// driver refuses writes to the decks with kDeckGateLocked).
#pragma once

inline constexpr const char* kDeckGateLockFlagEvent = "_MCSVR_TesslinkAPI_LOCK_FLAG_EVENT";
inline constexpr int kDeckGateLocked = 0x20005;
