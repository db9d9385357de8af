// CLinkRichEdit: the read-only text view of the saved data and of the page search's
// results. It shows a Shift-JIS text in one font, marks URLs (blue, underlined) and mail
// addresses (green, underlined), and opens an item when it is clicked: a URL through the
// system's "Explorer" opener (one argument), a mail address in a new message of the mail
// program ("MAPI32.DLL").
#pragma once

#include <vector>

#include "fmtuner/TextPattern.h"
#include "platform/classlib/richedit.h"
#include "platform/cstring.h"

class CLinkRichEdit : public CRichEditCtrl {
 public:
  ~CLinkRichEdit() override;
  void SetViewFont(const CString& face, int points);
  // Shows the text; its line count.
  int SetText(const SjisString& text);
  const SjisString& GetText() const { return m_strText; }
  int GetLineHeight() const { return m_nLineHeight; }
  // The item under a client point: its text and whether it is a mail address; empty when
  // none.
  SjisString HitTest(POINT client, bool* mail) const;
  const std::vector<RECT>& UrlRects() const { return m_urls; }
  const std::vector<RECT>& MailRects() const { return m_mails; }
  // The code-point position of a Shift-JIS byte position of the text.
  LONG CharIndex(size_t byte) const;
  // Opens a URL (only a plain web address, as one argument) or starts a mail to an address.
  static bool OpenUrl(const SjisString& url);
  static bool SendMail(HWND owner, const SjisString& address);

 protected:
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  RECT ItemRect(size_t start, size_t length) const;
  CTextPattern m_pattern;
  SjisString m_strText;
  std::vector<RECT> m_urls, m_mails;
  CString m_strFace = "ＭＳ ゴシック";
  int m_nPoints = 12;
  HFONT m_hFont = nullptr;
  int m_nLineHeight = 16;
};
