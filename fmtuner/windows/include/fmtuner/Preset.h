// Receiving areas and their presets. A receiving area is a named, numbered set of FM
// stations for one region; its stations are the presets the tuner offers (the first
// eight are also kept in the tuner unit). The current area is kept in the preset file
// (the class library's archive form); the list of all areas comes from the text area file
// or, when that cannot be read, from the table built into the program.
#pragma once

#include <vector>

#include "platform/classlib/object.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CArchive;
class CFMTunerDLL;

// One station: its name (empty for a free slot) and up to 32 frequencies in MHz, its own
// and those of its relay transmitters, ascending.
class CPreset : public CObject {
  DECLARE_DYNAMIC(CPreset)
 public:
  static constexpr int kMaxFrequencies = 32;

  CPreset();
  CPreset(const CPreset& other);
  CPreset& operator=(const CPreset& other);
  ~CPreset() override;

  CString GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  // The frequency at `i`; 0 outside 0..count - 1.
  float GetFrequencyAt(int i) const;
  // The frequency in use: the one at the selected index (0 when that is outside the list).
  float GetFrequency() const { return GetFrequencyAt(m_nSelectedIndex); }
  // Count 0, every slot 0.
  void ClearFrequencies();
  // Appends a frequency; ignored when 32 are held.
  void AddFrequency(float mhz);
  int GetFrequencyCount() const { return m_nFrequencyCount; }
  int GetPrimaryIndex() const { return m_nPrimaryIndex; }
  void SetPrimaryIndex(int i) { m_nPrimaryIndex = i; }
  int GetSelectedIndex() const { return m_nSelectedIndex; }
  void SetSelectedIndex(int i) { m_nSelectedIndex = i; }
  CString GetReserved() const { return m_strReserved; }
  void SetReserved(const CString& text) { m_strReserved = text; }
  // A name, or a frequency in use.
  BOOL IsRegistered() const { return !m_strName.IsEmpty() || GetFrequency() != 0.0f; }

  // name, name again (the second copy is the one read), primary index, selected index,
  // frequency count (32-bit each), the 32 frequency slots (floats), reserved text. A count
  // outside 0..32 read from a file is brought into that range.
  void Serialize(CArchive& ar) override;

  bool operator==(const CPreset& other) const;

 private:
  CString m_strName;
  float m_fFrequencies[kMaxFrequencies];
  int m_nFrequencyCount;
  int m_nPrimaryIndex;
  int m_nSelectedIndex;
  CString m_strReserved;
};

// One receiving area with its presets. Most operations act on the current preset and
// answer FALSE (or -1) when the current index is outside the presets.
class CAreaPreset : public CObject {
  DECLARE_DYNAMIC(CAreaPreset)
 public:
  CAreaPreset();
  CAreaPreset(const CAreaPreset& other);
  CAreaPreset& operator=(const CAreaPreset& other);
  ~CAreaPreset() override;

  CString GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  int GetNumber() const { return m_nNumber; }
  void SetNumber(int number) { m_nNumber = number; }
  int GetReserved() const { return m_nReserved; }

  int GetPresetCount() const { return static_cast<int>(m_arrPresets.size()); }
  // A copy of preset `i`; FALSE when `i` is outside the presets.
  BOOL GetPreset(int i, CPreset& preset) const;
  const std::vector<CPreset>& Presets() const { return m_arrPresets; }

  // Appends a preset of that name, which becomes the current one; its index.
  int AddPreset(const CString& name);
  // Appends a preset as it is (the current one stays).
  void AppendPreset(const CPreset& preset) { m_arrPresets.push_back(preset); }
  void ClearPresets();

  int GetCurrent() const { return m_nCurrent; }
  BOOL SetCurrent(int i);
  BOOL GetCurrentName(CString& name) const;
  // -1 when there is no current preset.
  float GetCurrentFrequency() const;
  int GetCurrentSelectedIndex() const;
  int GetCurrentFrequencyCount() const;
  BOOL GetCurrentPreset(CPreset& preset) const;
  BOOL SetCurrentPreset(const CPreset& preset);
  BOOL SetCurrentName(const CString& name);
  BOOL ClearCurrentFrequencies();
  BOOL AddCurrentFrequency(float mhz);
  BOOL SetCurrentPrimaryIndex(int i);
  BOOL SetCurrentSelectedIndex(int i);
  BOOL SetCurrentReserved(const CString& text);

  // The tuner driver the presets are tuned with (not stored).
  CFMTunerDLL* GetTunerDLL() const { return m_pTunerDLL; }
  void SetTunerDLL(CFMTunerDLL* dll) { m_pTunerDLL = dll; }

  // The preset file: name, current index, reserved, the preset count (plain 32-bit), the
  // presets, the area number. A negative count read from a file is an archive error.
  void Serialize(CArchive& ar) override;
  // FALSE when the file cannot be opened or read (the area is then unchanged).
  BOOL Load(LPCSTR path);
  // FALSE when the file cannot be made or written.
  BOOL Save(LPCSTR path) const;

  bool operator==(const CAreaPreset& other) const;

 private:
  const CPreset* Current() const;
  CPreset* Current();

  CString m_strName;
  std::vector<CPreset> m_arrPresets;
  int m_nNumber;
  int m_nCurrent;
  int m_nReserved;
  CFMTunerDLL* m_pTunerDLL;
};

using CAreaPresetList = std::vector<CAreaPreset>;

// Fills `list` from the area file. When it cannot be opened, says so in a message box and
// fills the list from the built-in table instead.
void ReadAreaFile(LPCSTR path, CAreaPresetList& list);
// Fills `list` from the built-in table: the fourteen areas, numbers 1 to 14.
void BuildDefaultAreas(CAreaPresetList& list);
// Adds the station of one area-file line to `area` (its current preset then); FALSE when
// the line adds none (no comma, an empty name or nothing after the comma).
BOOL AddStationLine(CAreaPreset& area, const CString& line);
