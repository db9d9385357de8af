// The port dialog of the CD changer driver: COM1 or COM2 for the changers' serial link.
#pragma once

#include "platform/classlib/dialog.h"

class SerialPortDialog : public CDialog {
 public:
  SerialPortDialog();
  // 0: COM1, 1: COM2 (-1 until the caller sets it).
  int m_nPort = -1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
