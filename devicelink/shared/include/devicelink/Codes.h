// The device link's result codes: what the bus client, the changer driver and the port
// server return. Callers outside the suite see these numbers, so they never change.
#pragma once

#include <cstdint>

namespace devicelink {

// Results of the bus client (CCommCtrl and the CAV* functions).
namespace bus {
constexpr int kNoEntry = -1;                 // no connection entry or transport for the CCommCtrl
constexpr int kBadBarDevice = -12;           // LockOrvex: device neither 'A'..'C' nor 0..16
constexpr int kPortNotOpened = -1001;        // port cannot be opened, or an unknown port name
constexpr int kReceiveGaveUp = -1002;        // the receive thread gave up (its exit code)
constexpr int kWriteFailed = -1003;          // write failed or timed out, or no valid answer
constexpr int kSettingsUnread = -1004;       // serial settings cannot be read (direct)
constexpr int kSettingsRefused = -1005;      // serial settings cannot be set (direct)
constexpr int kServerCannotPrepare = -1021;  // the port server could not prepare the port
constexpr int kNamedObjectFailed = -1022;    // a named object of the connection cannot be made
constexpr int kNotConnected = -1023;  // not connected; the server cannot be reached or refused
constexpr int kDeviceLocked = -1025;  // the device is locked by another client
constexpr int kThreadFailed = -1101;  // monitor or receive thread cannot start
constexpr int kNoComPort = -1201;     // no usable "com port" setting
constexpr int kNotSupported = -2102;  // not supported by the transport
constexpr int kFrameTooLong = -2110;  // frame longer than 32 bytes
}  // namespace bus

// Results of the changer driver (CStackerLink and its devices).
namespace changer {
constexpr int kDelayedWriteWaiting = -1;    // a delayed write is still waiting
constexpr int kThreadFailed = -1101;        // ActiveDevReq's worker cannot start
constexpr int kNoComPort = -1201;           // no usable "com port" setting
constexpr int kComPortNotWritten = -1202;   // the "com port" setting cannot be written
constexpr int kBadChanger = -2001;          // no such changer, or it has not answered yet
constexpr int kNoFrameForm = -2101;         // SendEventToMd: the event has no frame form
constexpr int kFeatureMissing = -2102;      // the model lacks the feature, or no such operation
constexpr int kNotPossibleNow = -2103;      // no disc or track, busy, or refused by the state
constexpr int kOutOfRange = -2110;          // an argument out of range, or a null record
constexpr int kRequestMutexFailed = -2201;  // the request mutex cannot be made
constexpr int kRequestPending = -2202;      // a request is pending on the changer (any process)
constexpr int kRecordRegistered = -2211;    // a record is still registered with the changer
constexpr int kTimedOut = -2221;            // a synchronous call timed out
constexpr int kMediaKeyBroken = -2222;      // the media key cannot be built
}  // namespace changer

// Results inside the port server; a request's result travels to its client as the
// signed low byte of its answer's status.
namespace server {
constexpr int kNotOpen = -1;        // the port is not open, or cannot be opened
constexpr int kDeliveryWrite = -2;  // a delivery block cannot be written
constexpr int kWriteFailed = -3;    // the write to the port failed; a client not ready
constexpr int kLocked = -4;         // locked by another client; a delivery timed out
constexpr int kNoMdPlayer = -5;     // record mode: no MD player registered, or no play asked yet
constexpr int kNotMdPlayer = -8;    // the sender is not the registered MD player
constexpr int kRefused = -9;        // setting the port up failed, or a request refused
constexpr int kNotClient = -11;     // the sender is not a registered client
constexpr int kBadRequest = -12;    // a request the server does not take

constexpr uint8_t status_byte(int code) { return static_cast<uint8_t>(code); }
}  // namespace server

}  // namespace devicelink
