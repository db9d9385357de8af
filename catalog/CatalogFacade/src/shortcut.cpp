// The shortcut object's look-ups: packages by medium key and the medium keys of
// packages and positions. The methods whose records come later answer E_NOTIMPL and
// clear their out values.
#include "shortcut.h"

#include <outside/DiscStamp.h>

namespace catalogfacade {

namespace {

// [SCPackage query]: one row per package and medium key of its contents, with the
// package's kind.
class CDaoSCPackage : public CDaoRecordset {
 public:
  explicit CDaoSCPackage(CDaoDatabase* db) : CDaoRecordset(db) {
    m_nFields = 3;
    m_nDefaultType = dbOpenDynaset;
  }
  CString GetDefaultSQL() override { return "[SCPackage query]"; }
  void DoFieldExchange(CDaoFieldExchange* pFX) override {
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Text(pFX, "[kind]", m_kind);
    DFX_Text(pFX, "[medium key]", m_mediumKey);
    DFX_Long(pFX, "[package ID]", m_packageID);
  }

  CString m_kind, m_mediumKey;
  LONG m_packageID = 0;
};

// Packages that are not "My Select", narrowed by `condition`.
CString NotMySelect(const CString& condition) {
  return CString::Formatted("(%s <> '%s') AND %s", Str(IDS_KIND).c_str(), Quoted(Str(IDS_MY_SELECT)).c_str(),
                            condition.c_str());
}

// A task-allocated copy of the text; throws E_OUTOFMEMORY.
char* Copy(const CString& text) {
  char* out = platform::com::task_strdup(text.c_str());
  if (!out) throw Failure{E_OUTOFMEMORY};
  return out;
}

}  // namespace

Shortcut::~Shortcut() {
  if (root_) root_->Release();
}

HRESULT Shortcut::Attach(IAVDBRoot* root) {
  if (!root) return E_INVALIDARG;
  root->AddRef();
  if (root_) root_->Release();
  root_ = root;
  return S_OK;
}

HRESULT Shortcut::GetPackageDetailByName(const char*, AVDBPkgDetailInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
HRESULT Shortcut::GetPackageDetail(LONG, AVDBPkgDetailInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
HRESULT Shortcut::GetOrderListByName(const char*, LONG* count, AVDBOrderInfo** list) {
  if (count) *count = 0;
  if (list) *list = nullptr;
  return E_NOTIMPL;
}
HRESULT Shortcut::GetOrderList(LONG, LONG* count, AVDBOrderInfo** list) {
  if (count) *count = 0;
  if (list) *list = nullptr;
  return E_NOTIMPL;
}
HRESULT Shortcut::QueryHistoryByName(const char*, const char*, const char*, AVDBHistoryInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
HRESULT Shortcut::QueryHistory(LONG, LONG, const char*, AVDBHistoryInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
HRESULT Shortcut::QueryFavoritePackages(const char*, LONG, AVDBFavoritePkgInfo** out, LONG* count) {
  if (out) *out = nullptr;
  if (count) *count = 0;
  return E_NOTIMPL;
}

HRESULT Shortcut::FindPackageByMediumKey(const char* mediumKey, LONG* packageID) {
  if (!packageID) return E_POINTER;
  *packageID = -1;
  if (!mediumKey) return E_INVALIDARG;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoSCPackage rs(Db());
    // The key is caller text: quoted, so no key can end the literal.
    rs.m_strFilter = NotMySelect(CString::Formatted("(%s = '%s')", Str(IDS_MEDIUM_KEY).c_str(), Quoted(mediumKey).c_str()));
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    if (!rs.IsBOF() && !rs.IsEOF()) *packageID = rs.m_packageID;
    rs.Close();
    return S_OK;
  });
}

HRESULT Shortcut::FindPackageByDrive(CDiscStamp* stamp, LONG* packageID) {
  if (!stamp || !packageID) return E_POINTER;
  CString key;
  // No key (no disc, another disc, an unreadable drive): the package ID stays as it was.
  if (stamp->GetMediaKeyStr(key) != 1) return E_FAIL;
  return FindPackageByMediumKey(key.c_str(), packageID);
}

HRESULT Shortcut::GetContentsMediumKeys(LONG packageID, char*** keys, LONG* count) {
  if (!keys || !count) return E_POINTER;
  *keys = nullptr;
  *count = 0;
  std::vector<char*> copies;
  const HRESULT hr = Guard([&] {
    if (!Db()) return E_FAIL;
    std::vector<CString> texts;
    {
      CDaoContents rs(Db());
      rs.m_strFilter = CString::Formatted("%s = %ld", Str(IDS_PACKAGE_ID).c_str(), static_cast<long>(packageID));
      rs.m_strSort = Str(IDS_ORDER);
      rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
      for (; !rs.IsEOF(); rs.MoveNext())
        texts.push_back(rs.IsFieldNull(&rs.m_mediumKey) ? CString() : rs.m_mediumKey);
      rs.Close();
    }
    if (texts.empty()) return S_OK;
    for (const CString& t : texts) copies.push_back(Copy(t));
    auto* array = static_cast<char**>(CoTaskMemAlloc(sizeof(char*) * copies.size()));
    if (!array) return E_OUTOFMEMORY;
    for (size_t i = 0; i < copies.size(); ++i) array[i] = copies[i];
    *keys = array;
    *count = static_cast<LONG>(copies.size());
    copies.clear();
    return S_OK;
  });
  for (char* c : copies) CoTaskMemFree(c);
  return hr;
}

HRESULT Shortcut::GetContentsMediumKey(LONG packageID, SHORT order, char** key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoContents rs(Db());
    rs.m_strFilter = CString::Formatted("(%s = %ld) AND (%s = %hd)", Str(IDS_PACKAGE_ID).c_str(),
                                        static_cast<long>(packageID), Str(IDS_ORDER).c_str(), order);
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    // A NULL key stays a null pointer.
    if (!rs.IsEOF() && !rs.IsFieldNull(&rs.m_mediumKey)) *key = Copy(rs.m_mediumKey);
    rs.Close();
    return S_OK;
  });
}

HRESULT Shortcut::GetPackageMediumKey(LONG packageID, char** key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  return Guard([&] {
    if (!Db()) return E_FAIL;
    CDaoSCPackage rs(Db());
    rs.m_strFilter =
        NotMySelect(CString::Formatted("(%s = %ld)", Str(IDS_PACKAGE_ID).c_str(), static_cast<long>(packageID)));
    rs.Open(dbOpenDynaset, nullptr, kReadOnlyPlain);
    if (!rs.IsEOF() && !rs.IsFieldNull(&rs.m_mediumKey)) *key = Copy(rs.m_mediumKey);
    rs.Close();
    return S_OK;
  });
}

HRESULT Shortcut::FreeMediumKeys(char*** keys, LONG count) {
  if (!keys || !*keys) return S_OK;
  for (LONG i = 0; i < count; ++i)
    if ((*keys)[i]) CoTaskMemFree((*keys)[i]);
  CoTaskMemFree(*keys);
  *keys = nullptr;
  return S_OK;
}

}  // namespace catalogfacade
