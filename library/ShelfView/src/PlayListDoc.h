// CPlayListDoc: the model behind the playlist window, a member of the window. It holds the
// package the window shows, its contents, and the catalogue objects through which all of
// it is read and written; the window's commands call its operations. It also hands the
// package, or some of its contents, to the bar (to play) and to the MD player (to dub) by
// starting their programs, tells the bar when the package changed, and prints labels.
#pragma once

#include <memory>

#include "Collections.h"
#include "PackageRecord.h"
#include "catalog/avdb.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/cstring.h"
#include "platform/types.h"

struct IAVDBStockRoot;

namespace shelfview {

class CCoverArtStatic;

class CPlayListDoc {
 public:
  explicit CPlayListDoc(int reserved = 0);
  // Remembers the shown package as the one to open next time (no content selected), and
  // lets its catalogue objects go.
  ~CPlayListDoc();
  CPlayListDoc(const CPlayListDoc&) = delete;
  CPlayListDoc& operator=(const CPlayListDoc&) = delete;

  // ---- Setup ----
  void SetRoot(IAVDBRoot* root) { root_ = root; }
  void SetOwnerWindow(HWND window) { owner_ = window; }
  // Opens the peripheral catalogue at `path` (null: the registry's); 0 (with the message)
  // when it cannot be opened.
  int OpenStockRoot(const char* path);
  // The package of "StartupPackageId", else the first by name; always 1.
  int OpenStartupPackage();

  // ---- Opening and closing ----
  int OpenPackageByFilter(CListCtrl* list, const CString& filter);
  // Shows package `id` with the row of `order` (1-based) selected; order 0 selects every
  // row. 0, with the shown package kept, when there is no such package.
  int ShowPackage(CListCtrl* list, long id, int order);
  void ClosePackage();

  // ---- Filling the window ----
  int FillContentsList(CListCtrl* list);
  void ShowPackageHeader(CWnd* name, CWnd* creator, CWnd* kind, CWnd* time, CWnd* memo);
  int ReadPackageFields(CWnd* name, CWnd* creator, CWnd* memo);
  // The shown package's cover in `control`, or the blank card of the thumbnail folder when
  // it has none that can be shown: 1 when something was shown for a package.
  int ShowPackageCover(CCoverArtStatic* control);
  // Saves the package with its name; 0 when the catalogue refused (NameTaken tells why).
  int SavePackage();
  bool NameTaken() const { return package_ && package_->NameTaken(); }

  // ---- Small operations ----
  int IsEditablePackage() const;
  int IsDiscPackage() const;
  int GetPackageId(long* id) const;
  int HasPackage() const { return packageState_ == 1; }
  int AreAllContentsOnChanger() const;
  int AreAllSelectedRowsOnChanger(CListCtrl* list) const;
  int GetContent(int row, CContentsRecord** record) const;
  int SetContentName(int row, const CString& name);
  int SetContentMemo(int row, const CString& memo);
  int SaveContent(int row);
  int RenameContent(CListCtrl* list, int row, const CString& name);
  int SetCoverImage(const CString& path);
  int AddUrl(const CString& title, const CString& address);
  int SaveUrls();
  int HasUrl(const CString& title, const CString& address) const;
  int CopyContentToPackage(long sourcePackage, int sourceOrder, long targetPackage);

  // ---- Editing the contents (each 1 on success) ----
  // Adds a content for a media file at the end (1 also when the file was refused).
  int AddContentFile(CListCtrl* list, const CString& path);
  // The same for a path another program named: 0, with nothing added, unless it is an
  // existing file the probe recognises.
  int AddListedFile(CListCtrl* list, const CString& path);
  // Moves the content of row `from` before row `to` (0..count) and shows the list again.
  int MoveContent(CListCtrl* list, int from, int to);
  // Removes the selected contents, each after its own question.
  int RemoveSelectedContents(CListCtrl* list);
  // The selected contents on the clipboard as a contents table; 0 with none selected.
  int CopySelectedContents(CListCtrl* list);
  // Adds the contents a contents table on the clipboard names.
  int PasteText(CListCtrl* list);
  // The Content Information dialog over the content of `row`; after OK the content is
  // saved, its row shown again and, when what the bar shows of it changed, the bar told.
  int EditContentInformation(CListCtrl* list, int row);
  // The Package Information dialog over the shown package; after OK its record and links
  // are written and, when its name or cover changed, the bar told. 0 without a package.
  int EditPackageInformation();
  INT_PTR RunModalWithSearchDisabled(CDialog& dialog);
  int PumpMessages(bool restoreCursor);

  // ---- Hand-offs ----
  int PlayPackage();
  int PlayContent(int row);
  int DubPackage();
  int DubSelectedContents(CListCtrl* list);
  int PrintLabel();
  // Tells the bar that the shown package changed (when the bar's path can be read).
  void NotifyPackageChanged();

  // ---- Making, copying and deleting packages ----
  int CreatePackage(CListCtrl* list);
  int DuplicatePackage(CListCtrl* list);
  int DeletePackage(CListCtrl* list);
  bool Deleted() const { return deleted_ != 0; }

  CPackageRecord* Package() const { return package_.get(); }
  CContentsCollection* Contents() const { return contents_.get(); }
  IAVDBStockRoot* StockRoot() const { return stockRoot_; }

 private:
  // A record and a contents collection over `object` (owned from now on); false, with
  // nothing kept, when either cannot be made.
  bool Adopt(IAVDBPackage* object, bool isNew);
  // Opens the first package of the enumeration; -1 when it failed (with its message), 0
  // when there is none, 1 when `*out` holds it.
  int FirstPackage(const char* filter, IAVDBPackage** out);
  // Names the shown package: the name when the catalogue takes it, else the name it had.
  void NameAndSave(const CString& chosen);
  void CloseStockRoot();

  int packageState_ = 0;
  IAVDBRoot* root_ = nullptr;
  IAVDBStockRoot* stockRoot_ = nullptr;
  std::unique_ptr<CPackageRecord> package_;
  std::unique_ptr<CContentsCollection> contents_;
  HWND owner_ = nullptr;
  int deleted_ = 0;
};

// Empties a list: every row, then every column.
void EmptyList(CListCtrl* list);
// A program's path ("InstalledPath") of the bar or the MD player; false when missing.
bool ReadBarPath(CString& path);
bool ReadMdPath(CString& path);

}  // namespace shelfview
