// The objects of the table server: the record-set objects (one class per table or named
// query, all sharing one implementation of the interface) and the database object.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include <catalog/avdbcore.h>
#include <platform/com/object.h>
#include <platform/cstring.h>
#include <platform/dao/dao.h>

#include "daosets.h"
#include "records.h"

namespace catalogcore {

// What a method answers when the object has nothing to work on yet (a record set before
// SetDatabase, a database object before Create).
constexpr HRESULT kNotAttached = dao_scode(dao_error::kObjectClosed);

// What differs from one record-set class to the next.
struct ClassDesc {
  CDaoBoundSet* (*make)(CDaoDatabase* database);
  int open_type;  // dbOpenTable for the tables, dbOpenDynaset for the named queries
  const RecordDesc* record;
};

class RecordSetObject : public platform::com::ComObject<IAVDBRecordSet> {
 public:
  RecordSetObject(IUnknown* outer, const ClassDesc& layout) : ComObject(outer), desc_(layout) {}
  ~RecordSetObject() override;

  HRESULT SetDatabase(IAVDBDatabase* database) override;
  HRESULT Close() override;
  HRESULT Open(const char* filter, const char* sort) override;
  HRESULT CanAppend(BOOL* out) override;
  HRESULT CanBookmark(BOOL* out) override;
  HRESULT CanRestart(BOOL* out) override;
  HRESULT CanScroll(BOOL* out) override;
  HRESULT CanTransact(BOOL* out) override;
  HRESULT CanUpdate(BOOL* out) override;
  HRESULT GetCurrentIndex(char** out) override;
  HRESULT GetEditMode(SHORT* out) override;
  HRESULT GetLastModifiedBookmark(VARIANT* out) override;
  HRESULT GetName(char** out) override;
  HRESULT GetParamValue(const char* name, VARIANT* out) override;
  HRESULT GetParamValue(LONG index, VARIANT* out) override;
  HRESULT GetRecordCount(LONG* out) override;
  HRESULT GetSQL(char** out) override;
  HRESULT GetType(SHORT* out) override;
  HRESULT IsBOF(BOOL* out) override;
  HRESULT IsDeleted(BOOL* out) override;
  HRESULT IsEOF(BOOL* out) override;
  HRESULT IsFieldDirty(void* field, BOOL* out) override;
  HRESULT IsFieldNull(void* field, BOOL* out) override;
  HRESULT IsFieldNullable(void* field, BOOL* out) override;
  HRESULT IsOpen(BOOL* out) override;
  HRESULT SetCurrentIndex(const char* index) override;
  HRESULT SetParamValue(const char* name, const VARIANT* value) override;
  HRESULT SetParamValue(LONG index, const VARIANT* value) override;
  HRESULT SetParamValueNull(const char* name) override;
  HRESULT SetParamValueNull(LONG index) override;
  HRESULT AddNew() override;
  HRESULT CancelUpdate() override;
  HRESULT Delete() override;
  HRESULT Edit() override;
  HRESULT Update() override;
  HRESULT Find(LONG kind, const char* filter, BOOL* found) override;
  HRESULT FindFirst(const char* filter, BOOL* found) override;
  HRESULT FindLast(const char* filter, BOOL* found) override;
  HRESULT FindNext(const char* filter, BOOL* found) override;
  HRESULT FindPrev(const char* filter, BOOL* found) override;
  HRESULT GetAbsolutePosition(LONG* out) override;
  HRESULT GetBookmark(VARIANT* out) override;
  HRESULT GetPercentPosition(float* out) override;
  HRESULT Move(LONG rows) override;
  HRESULT MoveFirst() override;
  HRESULT MoveLast() override;
  HRESULT MoveNext() override;
  HRESULT MovePrev() override;
  HRESULT Seek(const char* comparison, VARIANT* keys, USHORT count, BOOL* found) override;
  HRESULT Seek(const char* comparison, VARIANT* key1, VARIANT* key2, VARIANT* key3,
               BOOL* found) override;
  HRESULT SetAbsolutePosition(LONG position) override;
  HRESULT SetBookmark(VARIANT bookmark) override;
  HRESULT SetPercentPosition(float percent) override;
  HRESULT GetFieldCount(SHORT* out) override;
  HRESULT GetFieldValue(LONG index, VARIANT* out) override;
  HRESULT GetFieldValue(const char* name, VARIANT* out) override;
  HRESULT GetLockingMode(BOOL* pessimistic) override;
  HRESULT Requery() override;
  HRESULT SetFieldDirty(void* field, BOOL dirty) override;
  HRESULT SetFieldNull(void* field, BOOL null) override;
  HRESULT SetFieldValue(LONG index, const char* value) override;
  HRESULT SetFieldValue(const char* name, const char* value) override;
  HRESULT SetFieldValue(LONG index, const VARIANT* value) override;
  HRESULT SetFieldValue(const char* name, const VARIANT* value) override;
  HRESULT SetFieldValueNull(const char* name) override;
  HRESULT SetFieldValueNull(LONG index) override;
  HRESULT SetLockingMode(BOOL pessimistic) override;
  HRESULT GetRecord(void** out) override;
  HRESULT FreeRecord(void** record) override;

 private:
  // `body(rs)` on the record set under the guard; kNotAttached without one.
  template <typename F>
  HRESULT Run(F&& body);
  // Presets *out, then stores what `get(rs)` gives.
  template <typename T, typename F>
  HRESULT Get(T* out, T preset, F&& get);
  template <typename F>
  HRESULT GetText(char** out, F&& get);
  template <typename F>
  HRESULT GetVariant(VARIANT* out, F&& get);

  const ClassDesc& desc_;
  // Declared in this order so that the record set goes before the database object.
  IAVDBDatabase* database_ = nullptr;
  std::unique_ptr<CDaoBoundSet> rs_;
};

template <const ClassDesc& S>
class RecordSetClass final : public RecordSetObject {
 public:
  explicit RecordSetClass(IUnknown* outer) : RecordSetObject(outer, S) {}
};

class DatabaseObject final : public platform::com::ComObject<IAVDBDatabase> {
 public:
  explicit DatabaseObject(IUnknown* outer);
  ~DatabaseObject() override;

  CDaoDatabase* GetDaoDatabase() override { return database_.get(); }
  HRESULT Create(CDaoWorkspace* workspace) override;
  HRESULT CanTransact(BOOL* out) override;
  HRESULT CanUpdate(BOOL* out) override;
  HRESULT GetName(char** out) override;
  HRESULT GetRecordsAffected(LONG* out) override;
  HRESULT GetVersion(char** out) override;
  HRESULT IsOpen(BOOL* out) override;
  HRESULT Close() override;
  HRESULT Open(const char* path, BOOL exclusive, BOOL readOnly) override;
  HRESULT GetDbInfo(AVDBRecordOfDbname** out, LONG mask) override;
  HRESULT FreeDbInfo(AVDBRecordOfDbname** info) override;

 private:
  CString name_;
  std::unique_ptr<CDaoDatabase> database_;
  // Connections replaced by a later Create, closed but kept until the object goes: a
  // record set still attached to one then reports it closed instead of using freed
  // memory.
  std::vector<std::unique_ptr<CDaoDatabase>> retired_;
};

}  // namespace catalogcore
