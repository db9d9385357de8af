// The dialog template the controls and class-library tests run.
#pragma once

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static.h"

namespace {

// The ids must stay distinct from each other and from IDOK and IDCANCEL, which share the same
// template, since a control is looked up by its id.
enum {
  kEdit = 100,
  kCheck = 101,
  kRadio1 = 102,
  kRadio2 = 103,
  kRadio3 = 104,
  kList = 105,
  kCombo = 106,
  kLabel = 107,
  kHidden = 108
};

// Builds a fresh template by value on each call, so a test can alter its copy without touching
// another's.
DialogTemplate sample() {
  DialogTemplate t;
  t.caption = "Sample";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // The items must fit in this size: Cancel, the furthest right, ends at 150 + 40 = 190 and at 80
  // + 14 = 94 down.
  t.cx = 200;
  t.cy = 100;
  // Order matters: WS_GROUP on kRadio1 opens the radio group and the next one, on kList, closes
  // it, so checking one radio button clears only the other two. LBS_SORT means an item's index
  // need not be the order it was added in.
  t.items = {
      {kLabel, "Static", "Name:", SS_LEFT, 0, 5, 5, 40, 8},
      {kEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, 0, 50, 5, 100, 12},
      {kCheck, "Button", "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 20, 60, 10},
      {kRadio1, "Button", "One", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 5, 30, 60, 10},
      {kRadio2, "Button", "Two", BS_AUTORADIOBUTTON, 0, 5, 40, 60, 10},
      {kRadio3, "Button", "Three", BS_AUTORADIOBUTTON, 0, 5, 50, 60, 10},
      {kList, "ListBox", "", LBS_NOTIFY | LBS_SORT | WS_GROUP | WS_TABSTOP, 0, 80, 20, 60, 40},
      {kCombo, "ComboBox", "", CBS_DROPDOWN | WS_TABSTOP, 0, 150, 20, 40, 60},
      {kHidden, "Static", "hidden", 0, 0, 0, 0, 10, 10, true},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 100, 80, 40, 14},
      {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 150, 80, 40, 14},
  };
  return t;
}

}  // namespace
