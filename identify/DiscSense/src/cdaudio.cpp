// The track table of an audio disc through the MCI CD audio device ("cdaudio", opened
// shareable on the drive, tracks-minutes-seconds-frames time format).
#include "cdaudio.h"

#include "platform/media/mci.h"

namespace identify::cdaudio {

DWORD Device::Open(const std::string& drive) {
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "cdaudio";
  open.lpstrElementName = drive.c_str();
  DWORD e =
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&open));
  if (e) return e;
  id_ = open.wDeviceID;
  // Set before the time format is chosen, so that when MCI_SET fails and Open returns its error,
  // the destructor still closes the device.
  open_ = true;
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_TMSF;
  return mciSendCommandA(id_, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT,
                         reinterpret_cast<DWORD_PTR>(&set));
}

Device::~Device() {
  if (open_) mciSendCommandA(id_, MCI_CLOSE, 0, 0);
}

namespace {

DWORD status(UINT id, DWORD item, int track, DWORD& out) {
  MCI_STATUS_PARMS p{};
  p.dwItem = item;
  p.dwTrack = static_cast<DWORD>(track);
  // Track 0 means the whole disc: without MCI_TRACK the driver ignores dwTrack, so DiscLength and
  // TrackLength can share one item code.
  DWORD flags = MCI_STATUS_ITEM | MCI_WAIT | (track > 0 ? MCI_TRACK : 0);
  DWORD e = mciSendCommandA(id, MCI_STATUS, flags, reinterpret_cast<DWORD_PTR>(&p));
  // On an error out keeps its old value, so callers must look at the returned code before they use
  // it.
  if (!e) out = static_cast<DWORD>(p.dwReturn);
  return e;
}

}  // namespace

DWORD Device::Tracks(DWORD& count) { return status(id_, MCI_STATUS_NUMBER_OF_TRACKS, 0, count); }
DWORD Device::DiscLength(DWORD& msf) { return status(id_, MCI_STATUS_LENGTH, 0, msf); }
// Tracks count from 1 here; passing 0 would return the length of the disc. A track of 3 minutes, 2
// seconds and 5 frames arrives as 0x050203.
DWORD Device::TrackLength(int track, DWORD& msf) {
  return status(id_, MCI_STATUS_LENGTH, track, msf);
}

}  // namespace identify::cdaudio
