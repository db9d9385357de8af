/*
 * Edits the serial port choice: m_nPort is the zero-based index in the radio group that starts at
 * control 1000.
 */
#include "devicelink/SerialPortDialog.h"

#include "platform/classlib/ddx.h"
#include "platform/controls/dialog.h"

namespace {

constexpr char kModule[] = "StackerLink";
constexpr UINT kTemplate = 129;

}  // namespace

SerialPortDialog::SerialPortDialog() : CDialog(kModule, kTemplate, nullptr) {}

void SerialPortDialog::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, 1000, m_nPort); }
