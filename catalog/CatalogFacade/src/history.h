// The history object and the history enumerator, with their record set.
#pragma once

#include "objects.h"

namespace catalogfacade {

// [History query]: a play with its user's name.
// clang-format off
#define FIELDS(X)                            \
  X(m_historyID, schema::history::historyID) \
  X(m_lengthFmt, schema::history::lengthFmt) \
  X(m_lengthSec, schema::history::lengthSec) \
  X(m_name, schema::user::name)              \
  X(m_order, schema::history::order)         \
  X(m_packageID, schema::history::packageID) \
  X(m_playDate, schema::history::playDate)   \
  X(m_startFmt, schema::history::startFmt)   \
  X(m_startSec, schema::history::startSec)   \
  X(m_userID, schema::history::userID)
// clang-format on
AVDB_RECORDSET(CDaoHistory, schema::queries::kHistory.name, FIELDS)
#undef FIELDS

class History final : public ComObject<IAVDBHistory> {
 public:
  explicit History(IUnknown* outer) : ComObject(outer) {}
  ~History() override;

  HRESULT Attach(IAVDBPackage* package, IAVDBContents* contents) override;
  HRESULT Select(LONG historyID, LONG flags) override;
  HRESULT Reserved5() override { return S_OK; }
  HRESULT Delete() override;
  HRESULT SetRecord(const AVDBRecordOfHistory* record, LONG mask) override;
  HRESULT GetRecord(AVDBRecordOfHistory** record, LONG mask) override;
  HRESULT FreeRecord(AVDBRecordOfHistory** record) override;
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT IsDeleted(BOOL* deleted) override;

 private:
  IAVDBPackage* Package() const {
    return package_ ? package_ : contents_ ? contents_->GetPackage() : nullptr;
  }
  CDaoDatabase* Db() const {
    return Package() && Package()->GetRoot() ? Package()->GetRoot()->GetDatabase() : nullptr;
  }
  // Opens the selection on its row and returns its history id (closed again).
  LONG SelectedId();

  std::unique_ptr<CDaoHistory> rs_;
  IAVDBPackage* package_ = nullptr;
  IAVDBContents* contents_ = nullptr;
  CString filter_;
  LONG flags_ = 0;
  bool deleted_ = false;
};

// The plays of a package, or of one content's position.
class EnumHistory final : public ComObject<IAVDBEnumHistory> {
 public:
  explicit EnumHistory(IUnknown* outer) : ComObject(outer) {}
  ~EnumHistory() override;

  HRESULT Open(IAVDBPackage* package, IAVDBContents* contents, const char* filter,
               const char* sort) override;
  HRESULT Next(ULONG count, IAVDBHistory** items, LONG* fetched) override;
  HRESULT Skip(LONG rows) override;
  HRESULT Reset() override;
  HRESULT Clone() override { return E_NOTIMPL; }

 private:
  std::unique_ptr<CDaoRecordset> rs_;
  IAVDBPackage* package_ = nullptr;
  IAVDBContents* contents_ = nullptr;
};

}  // namespace catalogfacade
