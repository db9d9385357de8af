// The collections the library keeps of what it shows: the contents of the shown package,
// the artist links of one content, and the catalogue's lists of artist kinds and names.
// Each loads itself when it is made, owns its elements, fills lists and combo boxes, and
// hands per-element work to the element by its index (an index outside 0..count-1 does
// nothing and answers 0).
#pragma once

#include <memory>
#include <vector>

#include "ContentsRecord.h"
#include "catalog/avdb.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/listctrl.h"
#include "platform/cstring.h"
#include "platform/types.h"

struct IAVDBStockRoot;

namespace shelfview {

class CContentsCollection {
 public:
  // Loads the package's contents at once; when that fails the collection forgets the
  // package and stays empty.
  CContentsCollection(IAVDBRoot* root, IAVDBStockRoot* stockRoot, IAVDBPackage* package);
  ~CContentsCollection() = default;
  CContentsCollection(const CContentsCollection&) = delete;
  CContentsCollection& operator=(const CContentsCollection&) = delete;

  int Load();
  int Reload(CListCtrl* list);
  int ShowAll(CListCtrl* list) const;
  int GetAt(int index, CContentsRecord** record) const;
  int GetCount() const { return static_cast<int>(records_.size()); }
  int RemoveAt(int index);
  void RemoveAll() { records_.clear(); }
  // Moves the content at `from` before the content at `to` (0..count), then shows the
  // package's contents again.
  int Move(CListCtrl* list, int from, int to);
  // Appends a content for a media file (a shell link is followed to its target) and shows
  // it in the last row. A file that cannot be added leaves nothing behind in the package.
  int AddFile(CListCtrl* list, const CString& path);
  void RefreshOrders();
  int HasContentWithoutLocation() const;
  int IsChangerContent(int index) const;
  int AllChangerContents() const;
  int SaveWithLocation(int index);
  int Save(int index);
  int SetName(int index, const CString& name);
  int SetMemo(int index, const CString& memo);
  int Play(int index, const CString& barPath) const;
  int AppendClipboardLine(int index, CString& text) const;
  void AppendLabelLines(CString& numbers, CString& names, CString& durations) const;
  IAVDBPackage* GetPackage() const { return package_; }

  // The target of a shell link file; the system's result code.
  static HRESULT ResolveShortcut(const CString& path, CString& target);

 private:
  CContentsRecord* At(int index) const;
  IAVDBRoot* root_;
  IAVDBStockRoot* stockRoot_;
  IAVDBPackage* package_;
  std::vector<std::unique_ptr<CContentsRecord>> records_;
};

// ---- Artists -------------------------------------------------------------------------------

class CArtistItem {
 public:
  explicit CArtistItem(IAVDBArtist* artist);
  ~CArtistItem();
  CArtistItem(const CArtistItem&) = delete;
  CArtistItem& operator=(const CArtistItem&) = delete;

  int EnsureSelected();
  int CloseArtist();
  int Load();
  int Save();
  int Delete();
  int ShowInList(CListCtrl* list, int row) const;
  int ReplaceListRow(CListCtrl* list, int row) const;
  void SetKind(const CString& v) { kind_ = v; }
  void SetName(const CString& v) { name_ = v; }
  const CString& GetKind() const { return kind_; }
  const CString& GetName() const { return name_; }
  long GetId() const { return id_; }
  bool HasObject() const { return artist_ != nullptr; }

 private:
  IAVDBArtist* artist_;
  long id_ = -1;
  CString kind_, name_;
};

class CArtistCollection {
 public:
  explicit CArtistCollection(IAVDBContents* contents);
  int Load();
  // Adds a link of that kind and name to the content (and a kind or name the catalogue
  // lacks), and its row to the list.
  int Add(CListCtrl* list, const CString& kind, const CString& name);
  int RemoveAt(int index);
  int GetAt(int index, CArtistItem** item) const;
  int ShowAll(CListCtrl* list) const;
  void RemoveAll() { items_.clear(); }
  int GetCount() const { return static_cast<int>(items_.size()); }

 private:
  IAVDBContents* contents_;
  std::vector<std::unique_ptr<CArtistItem>> items_;
};

// An artist kind or an artist name of the catalogue, with its object.
template <class Object>
struct CArtistTextItem {
  explicit CArtistTextItem(Object* o) : object(o) {}
  ~CArtistTextItem();
  CArtistTextItem(const CArtistTextItem&) = delete;
  CArtistTextItem& operator=(const CArtistTextItem&) = delete;
  Object* object;
  long id = -1;
  CString text;
};
using CArtkindItem = CArtistTextItem<IAVDBArtkind>;
using CArtnameItem = CArtistTextItem<IAVDBArtname>;

class CArtkindCollection {
 public:
  explicit CArtkindCollection(IAVDBRoot* root);
  int Load();
  // Deletes the kind unless a link uses it (then says so and asks nothing).
  int RemoveAt(int index);
  void RemoveAll() { items_.clear(); }
  int FillCombo(CComboBox* combo) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  const CArtkindItem& GetAt(int i) const { return *items_[static_cast<size_t>(i)]; }

 private:
  IAVDBRoot* root_;
  std::vector<std::unique_ptr<CArtkindItem>> items_;
};

class CArtnameCollection {
 public:
  explicit CArtnameCollection(IAVDBRoot* root);
  int Load();
  int RemoveAt(int index);
  void RemoveAll() { items_.clear(); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  const CArtnameItem& GetAt(int i) const { return *items_[static_cast<size_t>(i)]; }

 private:
  IAVDBRoot* root_;
  std::vector<std::unique_ptr<CArtnameItem>> items_;
};

}  // namespace shelfview
