// The settings key through which every program of the suite reads and writes its
// settings: "Software\<maker>\<family>\<section>" (or "Software\<maker>\<family>" when
// the section is empty). Reads look under the current user first and the local machine
// second, finding a value by enumerating the key and comparing names exactly; writes go
// to the current user and create the key chain when it is missing. No key stays open
// between calls.
//
// Every operation returns nonzero on success and 0 on failure, never throws, and leaves
// its output untouched on failure, so a caller sets its default first and then reads.
#pragma once

#include "platform/cstring.h"
#include "platform/registry.h"
#include "platform/types.h"

class CRegistryKey {
 public:
  explicit CRegistryKey(BOOL flushWrites = FALSE);
  // Names the key at once (the same as SetKey after construction).
  CRegistryKey(const CString& maker, const CString& family, const CString& section,
               BOOL flushWrites = FALSE);
  ~CRegistryKey();

  BOOL SetKey(const CString& maker, const CString& family, const CString& section);

  BOOL ReadString(const CString& name, CString& value) const;
  BOOL ReadDword(const CString& name, DWORD& value) const;
  // Copies exactly `size` bytes; bytes beyond the stored data are zero.
  BOOL ReadBinary(const CString& name, BYTE* buffer, const DWORD& size) const;
  // Local machine, "System\<maker>\<family>\<section>".
  BOOL ReadSystemString(const CString& name, CString& value) const;
  // Appends each text of a REG_MULTI_SZ value to the list.
  BOOL ReadStringList(const CString& name, CStringList& list) const;
  // The local machine's key alone.
  BOOL ReadMachineString(const CString& name, CString& value) const;
  BOOL ReadMachineDword(const CString& name, DWORD& value) const;

  BOOL WriteString(const CString& name, const CString& value);
  BOOL WriteDword(const CString& name, const DWORD& value);
  BOOL WriteBinary(const CString& name, const BYTE* data, const DWORD& size);
  BOOL WriteStringList(const CString& name, const CStringList& list);

  // Opens keyPath under root for reading and reports its value count, longest value
  // name + 1 and largest data + 1.
  static BOOL OpenForRead(HKEY root, const CString& keyPath, HKEY& key, DWORD& valueCount,
                          DWORD& nameSize, DWORD& dataSize);
  // Opens the current user's keyPath with full access, creating the key chain once when
  // it is missing; the sizes are reported when all three pointers are given.
  BOOL OpenForWrite(const CString& keyPath, HKEY& key, DWORD* valueCount, DWORD* nameSize,
                    DWORD* dataSize);
  BOOL FlushAndClose(HKEY key);
  static BOOL Close(HKEY key);
  // Creates Software\maker\family\section under the current user.
  BOOL CreateKeyPath();

  // "Software\maker\family\section" or "Software\maker\family".
  CString KeyPath() const;

 protected:
  CString m_strMaker;
  CString m_strFamily;
  CString m_strSection;
  BOOL m_bFlushWrites;

 private:
  // One hive: the value whose name is spelled exactly as asked; `data` receives its data.
  static BOOL FindValue(HKEY root, const CString& keyPath, const CString& name, CString& data);
  BOOL FindUserThenMachine(const CString& name, CString& data) const;
  BOOL WriteValue(const CString& name, DWORD type, const BYTE* data, DWORD size);
};

// The maker and family every settings object of the suite names.
inline constexpr const char* kZentaroMaker = "Kova Corporation";
inline constexpr const char* kZentaroFamily = "Zentaro";

// Settings of the catalogue databases: section "database".
class CDatabaseSettings : public CRegistryKey {
 public:
  explicit CDatabaseSettings(BOOL flushWrites = FALSE);
  ~CDatabaseSettings() {}
};

// Settings of a section passed in ("general", "Orvex", "MD", ...).
class CSectionSettings : public CRegistryKey {
 public:
  explicit CSectionSettings(const CString& section, BOOL flushWrites = FALSE);
  ~CSectionSettings() {}
};
