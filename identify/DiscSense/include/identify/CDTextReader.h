// CD-Text of an audio CD, read straight from the drive: the drive's SCSI address is
// found (CAspiDevice), its CD-Text packs are asked for (READ TOC/PMA/ATIP, format 5),
// the text block for the user's language is chosen and the titles and performers are
// kept per track (entry 0 for the disc, entry t for track t).
//
// The texts are kept as the disc's bytes (ISO 8859-1, ASCII or Shift JIS, as the block's
// character code says); cdtext_to_utf8 turns them into the suite's UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

// A number of entries, each a text or none.
class CCDTextTable {
 public:
  CCDTextTable() = default;
  virtual ~CCDTextTable();
  CCDTextTable(const CCDTextTable&) = delete;
  CCDTextTable& operator=(const CCDTextTable&) = delete;

  // n empty entries (the old ones are freed).
  void SetSize(int n);
  int GetSize() const { return m_nSize; }
  // Replaces entry i by a copy of text; an index outside the table does nothing.
  void Set(int i, const char* text);
  // Joins text to the end of entry i.
  void Append(int i, const char* text);
  // Entry i, or null when it is empty or outside the table.
  const char* Get(int i) const;

 private:
  void Free();
  int m_nSize = 0;
  char** m_ppText = nullptr;
};

// The SCSI pass-through to a drive: our own small layer in place of the platform's
// SCSI interface. Simulated drives answer from their disc descriptor (identity and
// CD-Text bytes).
class CAspiDevice {
 public:
  // The execute-SCSI-command request.
  struct Request {
    BYTE command = 2;  // execute SCSI command
    BYTE status = 0;   // 1 completed, 4 error
    BYTE hostAdapter = 0;
    BYTE flags = 0x48;  // data to the host, completion signalled
    BYTE target = 0;
    BYTE lun = 0;
    DWORD dataLength = 0;
    BYTE* buffer = nullptr;
    BYTE senseLength = 14;
    BYTE cdbLength = 0;
    BYTE cdb[16] = {};
  };

  CAspiDevice() = default;
  virtual ~CAspiDevice();

  // Finds the drive of the letter and checks its identity by INQUIRY; TRUE when found.
  BOOL Open(char driveLetter);
  void Close();
  // Bytes of the whole CD-Text answer (header included); 0 on failure.
  int GetCDTextLength();
  // Reads that many bytes of the CD-Text answer into buffer.
  BOOL ReadCDText(BYTE* buffer, int length);
  // Sends one request and waits for it (at most 10000 ms); TRUE when it completed.
  BOOL Execute(Request& request);

 private:
  bool m_bOpen = false;
  char m_cLetter = 0;
  char m_szManufacturer[9] = {};
  char m_szProductID[17] = {};
  char m_szRevision[5] = {};
  BYTE m_nHostAdapter = 0;
  BYTE m_nTarget = 0;
  BYTE m_nLun = 0;
};

class CCDTextReader {
 public:
  CCDTextReader() = default;
  virtual ~CCDTextReader() = default;

  // Reads and decodes the CD-Text of the drive named by the first character.
  BOOL Read(const char* drive);
  // Decodes CD-Text packs (the answer without its 4-byte header) for a primary language
  // (LANG_JAPANESE, ...). Tables get 100 entries.
  void Decode(const BYTE* packs, size_t length, WORD language);

  // Copies the title (performer) text of a track (0 = the disc) into out, cut to
  // size - 1 bytes without splitting a double-byte character; ISO 8859-1 texts come out
  // with their accents folded to plain letters.
  void GetTitle(int track, char* out, unsigned size) const;
  void GetPerformer(int track, char* out, unsigned size) const;
  // The chosen block's character code (255 when none was chosen).
  WORD GetCharacterCode() const { return m_wCharCode; }

 private:
  void Copy(const CCDTextTable& table, int track, char* out, unsigned size) const;

  CCDTextTable m_Title;
  CCDTextTable m_Performer;
  WORD m_wCharCode = 255;
};

// A text of a block with this character code as UTF-8: Shift JIS (0x80), Korean (0x81,
// KS C 5601) and Chinese (0x82, GB 2312) are converted; ISO 8859-1 (0x00) maps each byte
// to its character; anything else keeps ASCII and shows other bytes as '?'.
std::string cdtext_to_utf8(const std::string& bytes, WORD code);
