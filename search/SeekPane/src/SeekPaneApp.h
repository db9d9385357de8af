// The library's application object: no behaviour of its own but the pre-translation the
// export SeekPaneFilterMsg runs, which serves the search window's messages only.
#pragma once

#include "platform/classlib/app.h"

namespace seekpane {

class CSeekPaneApp : public CWinApp {
 public:
  CSeekPaneApp();
  BOOL PreTranslateMessage(MSG* pMsg) override;
};

CSeekPaneApp& App();

}  // namespace seekpane
