// CPlayItem: one playable thing of a Video CD (an MPEG track, an entry point into a
// track, a segment play item or an audio track), bound to its file and to the player
// that plays it. CContMode: the sequential mode, which steps through tracks 2 to 99
// when a disc has no play-back control or the user turned it off.
#pragma once

#include <map>
#include <memory>

#include "platform/cstring.h"
#include "platform/object.h"
#include "platform/types.h"

class CDgvCtrl;

class CPlayItem : public CObject {
 public:
  enum : unsigned { ModeNone = 0, ModeMpeg = 1, ModeCdAudio = 2, ModeCantJump = 7 };

  // Track n (2 to 99) or segment s (n = 1); from and to in sectors when units is 1,
  // else in ms. Throws cause 64101 when no file is found.
  CPlayItem(CDgvCtrl& player, const char* drive_root, WORD item, WORD segment, DWORD from, DWORD to,
            unsigned units);
  // A file by its path; throws 64101 when it does not exist.
  CPlayItem(CDgvCtrl& player, const char* file);
  // An item without a file (ModeCantJump is the refusal marker).
  CPlayItem(CDgvCtrl& player, unsigned mode);

  virtual unsigned GetStatus();  // 1 playing, 2 paused, else 0
  virtual int Play(const char* device_type, unsigned option);
  virtual int Pause();
  virtual int Resume();
  virtual int Stop();
  virtual long GetPlayingPosInMilliSec();
  virtual int IsCantJumpPlayItem() const { return m_nMode == ModeCantJump; }
  virtual DWORD GetFromTimeInMilliSec() const { return m_dwFrom; }
  virtual DWORD GetToTimeInMilliSec() const { return m_dwTo; }
  virtual CString GetFilePath() const;
  virtual WORD GetTrackNo() const { return m_wItem; }
  virtual void MpegAudioChecker();
  virtual unsigned WhichIsMode() const { return m_nMode; }

  // Whether a disc path names an existing file.
  static BOOL FileExist(const char* path);

 private:
  bool HasFile() const { return m_nMode == ModeMpeg || m_nMode == ModeCdAudio; }
  unsigned m_nMode = ModeNone;
  CString m_strPath;
  WORD m_wItem = 0;
  DWORD m_dwFrom = 0;
  DWORD m_dwTo = 0;
  CDgvCtrl* m_pPlayer;
};

class CContMode : public CObject {
 public:
  CContMode(const char* drive_root, CDgvCtrl& player);
  ~CContMode() override;

  virtual int SetRepeat(int repeat);
  virtual CPlayItem* GetCurrentPlayItem() const { return m_pCurrent; }
  virtual int CanTransit(unsigned code);
  virtual CPlayItem* GetNextPlayItem(unsigned code);
  // The cached or a new item of a track; null when its file is missing.
  CPlayItem* GetPlayItem(unsigned track);

 private:
  // The item the code leads to, or null for the refusal marker.
  CPlayItem* Target(unsigned code);

  CString m_strRoot;
  CDgvCtrl* m_pPlayer;
  CPlayItem* m_pCurrent = nullptr;
  std::map<unsigned, std::unique_ptr<CPlayItem>> m_cache;
  std::unique_ptr<CPlayItem> m_pCantJump;
  int m_bRepeat = 0;
};
