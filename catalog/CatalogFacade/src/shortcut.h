// The shortcut object: catalogue work spanning several tables in one call each. It
// keeps no record set between calls: each method opens what it needs on the attached
// root's database and closes it before it returns.
#pragma once

#include "facade.h"

namespace catalogfacade {

// The one piece of state is root_, null from construction on; the database is asked for through
// Db() at the moment of use, not cached. Work that needs the catalogue therefore has to follow
// Attach. Results come back through out pointers, and the Free methods take the address of the
// caller's pointer.
class Shortcut final : public ComObject<IAVDBShortcut> {
 public:
  explicit Shortcut(IUnknown* outer) : ComObject(outer) {}
  ~Shortcut() override;

  HRESULT Attach(IAVDBRoot* root) override;
  HRESULT GetPackageDetailByName(const char* name, AVDBPkgDetailInfo** out) override;
  HRESULT GetPackageDetail(LONG packageID, AVDBPkgDetailInfo** out) override;
  HRESULT FreePackageDetail(AVDBPkgDetailInfo** detail) override;
  HRESULT GetOrderListByName(const char* name, LONG* count, AVDBOrderInfo** list) override;
  HRESULT GetOrderList(LONG packageID, LONG* count, AVDBOrderInfo** list) override;
  // A plain pointer does not carry its length, so the count that came with the list has to be
  // passed back along with it.
  HRESULT FreeOrderList(LONG count, AVDBOrderInfo** list) override;
  HRESULT AddHistory(AVDBHistoryInfo* play) override;
  HRESULT QueryHistoryByName(const char* packageName, const char* userName, const char* mediumKey,
                             AVDBHistoryInfo** out) override;
  HRESULT QueryHistory(LONG packageID, LONG userID, const char* mediumKey,
                       AVDBHistoryInfo** out) override;
  HRESULT FreeHistory(AVDBHistoryInfo** record) override;
  HRESULT FindPackageByDrive(CDiscStamp* stamp, LONG* packageID) override;
  HRESULT FindPackageByMediumKey(const char* mediumKey, LONG* packageID) override;
  HRESULT MakeThumbnail(LONG packageID, const char* imageFile, BOOL replicate) override;
  // Answers E_NOTIMPL whatever the arguments and touches no state. As an override it must keep the
  // signature the interface declares.
  HRESULT Reserved17(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT RegisterDisc(CDiscSense* disc, LONG* packageID) override;
  HRESULT RegisterPackage(CPackageModel* model, LONG* packageID) override;
  HRESULT GetContentsMediumKeys(LONG packageID, char*** keys, LONG* count) override;
  HRESULT GetContentsMediumKey(LONG packageID, SHORT order, char** key) override;
  HRESULT GetPackageMediumKey(LONG packageID, char** key) override;
  HRESULT FreeMediumKeys(char*** keys, LONG count) override;
  HRESULT QueryFavoritePackages(const char* userName, LONG top, AVDBFavoritePkgInfo** out,
                                LONG* count) override;
  HRESULT FreeFavoritePackages(AVDBFavoritePkgInfo** array, LONG count) override;
  HRESULT RegisterDiscWithAlbum(CAlbumData* album, CDiscSense* disc, LONG* packageID) override;

 private:
  // Null until a root is attached, and also whenever the root itself has no database, so callers
  // have to test the result before using it.
  CDaoDatabase* Db() const { return root_ ? root_->GetDatabase() : nullptr; }

  // A plain COM pointer: nothing releases it automatically, so any reference taken on it has to be
  // given back by hand.
  IAVDBRoot* root_ = nullptr;
};

}  // namespace catalogfacade
