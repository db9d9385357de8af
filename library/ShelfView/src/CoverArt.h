// The package's cover above the playlist window's list (control 1061): the picture fitted
// into the control's area with its proportions kept. Image files dropped on it become the
// package's cover; the window decides what a drop means.
#pragma once

#include "common/PictureFile.h"
#include "platform/classlib/controls.h"
#include "platform/cstring.h"

namespace shelfview {

// What the cover asks of its window when an image file is dropped on it.
class CCoverArtOwner {
 public:
  // Shows the file as the cover when it is a picture file the cover shows (ShowCoverFile).
  virtual int ShowImageFile(const CString& path) = 0;
  // Shows the package's own cover again.
  virtual void ShowPackageCover() = 0;
  // Makes the file the package's cover and saves the package.
  virtual int SetCoverImage(const CString& path) = 0;

 protected:
  ~CCoverArtOwner() = default;
};

class CCoverArtStatic : public CStatic {
 public:
  // The rectangle of the parent's client area the cover may use; always 1.
  int SetArea(int left, int top, int right, int bottom);
  // Lets files be dropped on the cover, for `owner` to take.
  void AcceptDrops(CCoverArtOwner* owner);
  // Loads the picture and fits it into the area: 1, or 0 (and nothing drawn) when the file
  // is no picture that can be read.
  int LoadFile(const CString& path);
  bool HasPicture() const { return m_bPicture; }
  // Where the picture is drawn, in the area's coordinates.
  CRect PictureRect() const { return m_picture; }

 protected:
  void OnPaint();
  LRESULT OnDropFiles(WPARAM drop, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bPicture = false;
  CRect m_area, m_picture;
  CPictureFile m_file;
  CCoverArtOwner* m_pOwner = nullptr;
};

// Whether the cover shows a file of that name: ".bmp", ".gif", ".jpg", ".jpe" or ".jpeg",
// in either case.
bool IsCoverImageName(const CString& path);
// The control loads and fits the file, when its name is one the cover shows; otherwise
// "Fail to load the image file" is said and 0 returned.
int ShowCoverFile(CCoverArtStatic* control, const CString& path);

}  // namespace shelfview
