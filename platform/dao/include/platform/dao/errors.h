// Errors of the database engine. Every failure of the DAO layer is thrown as a
// CDaoException whose status code is 0x800A0000 + the engine's error number, the
// code the catalogue interfaces hand back as their HRESULT.
//
// The numbers, with the SQLite conditions they stand for:
//   3001 invalid argument (also: a filter or sort on a table-type record set)
//   3020 Update or CancelUpdate without AddNew or Edit
//   3021 no current record (BOF/EOF, a deleted row, a failed Seek or Find)
//   3022 duplicate key (UNIQUE or PRIMARY KEY constraint)
//   3024 file not found (opening a database that does not exist)
//   3027 cannot update: the database or record set is read-only
//   3034 commit or rollback without a transaction
//   3045 file already in use (opened exclusively elsewhere, or locked at open)
//   3061 unknown column name in a statement (the engine's "too few parameters")
//   3075 syntax error in a statement, filter, sort or criteria
//   3078 missing table or stored query
//   3142 characters found after the end of the statement (a second statement)
//   3167 record is deleted
//   3218 could not update: currently locked by another user (busy)
//   3251 operation not supported for this type of record set
//   3265 item not found in this collection (field, index, parameter by name/index)
//   3314 a required field holds NULL (NOT NULL constraint)
//   3343 unrecognised database format (not an SQLite file)
//   3420 object invalid or no longer set (a closed database or record set)
//   3000 any other engine failure (the description carries SQLite's message)
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include <platform/cstring.h>
#include <platform/types.h>

namespace dao_error {
constexpr long kReserved = 3000;
constexpr long kInvalidArgument = 3001;
constexpr long kNoEdit = 3020;
constexpr long kNoCurrentRecord = 3021;
constexpr long kDuplicateKey = 3022;
constexpr long kFileNotFound = 3024;
constexpr long kReadOnly = 3027;
constexpr long kNoTransaction = 3034;
constexpr long kFileInUse = 3045;
constexpr long kUnknownName = 3061;
constexpr long kSyntax = 3075;
constexpr long kNoSuchTable = 3078;
constexpr long kTextAfterEnd = 3142;
constexpr long kRecordDeleted = 3167;
constexpr long kLocked = 3218;
constexpr long kNotSupported = 3251;
constexpr long kItemNotFound = 3265;
constexpr long kNullNotAllowed = 3314;
constexpr long kBadFormat = 3343;
constexpr long kObjectClosed = 3420;
}  // namespace dao_error

// The status code of a DAO error number: 0x800A0000 | number.
constexpr HRESULT dao_scode(long error) {
  return static_cast<HRESULT>(0x800A0000u | static_cast<uint32_t>(error & 0xFFFF));
}

struct CDaoErrorInfo {
  long m_lErrorCode = 0;
  CString m_strSource;
  CString m_strDescription;
};

class CDaoException : public std::exception {
 public:
  CDaoException(long error, std::string description);

  const char* what() const noexcept override { return m_ErrorInfo.m_strDescription.c_str(); }
  long GetErrorCode() const { return m_ErrorInfo.m_lErrorCode; }

  HRESULT m_scode;            // 0x800A0000 + the error number
  CDaoErrorInfo m_ErrorInfo;  // number, source "DAO", description
};

// Throws CDaoException(error, description).
[[noreturn]] void dao_throw(long error, std::string description);

// Runs `body` (which returns an HRESULT) for an object method over the engine: an engine
// exception becomes its status code, a memory exception E_OUTOFMEMORY and any other
// E_FAIL, so that nothing leaves the method.
template <typename F>
HRESULT dao_guard(F&& body) {
  try {
    return body();
  } catch (const CDaoException& e) {
    return e.m_scode;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
