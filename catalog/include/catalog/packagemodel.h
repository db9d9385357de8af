// CPackageModel: the MD player's description of one package and its items, which the
// catalogue's shortcut object registers (IAVDBShortcut::RegisterPackage). It is an
// object with its own table of virtual operations, called directly (not an interface
// of the object runtime). Each read operation answers false when its value is not
// available.
//
// The order of the virtual operations is binding: the catalogue reads the operations
// at table slots 3, 5, 11, 13, 15, 17, 19, 21, 26, 29, 31, 33, 35, 37, 38, 40, 42, 44
// and 46 (slot 0 is the first entry of the table; the destructor takes slots 1 and 2).
// The operations between them are the model's setters and list operations, which the
// catalogue never calls; they are declared here only to hold the places, and answer
// false unless a model gives them a meaning.
//
// Items are numbered from 0. An item's location kind is 1 for a file, 2 or 3 for a
// track of a disc (its track number from operation 35 or 37), any other value for
// none.
#pragma once

#include <platform/cstring.h>
#include <platform/types.h>

class CPackageModel {
 public:
  virtual bool Unused0() { return false; }                     // 0
  virtual ~CPackageModel() = default;                          // 1, 2
  virtual bool GetName(CString* name) = 0;                     // 3
  virtual bool Unused4() { return false; }                     // 4
  virtual bool GetPicture(CString* file) = 0;                  // 5
  virtual bool Unused6() { return false; }                     // 6
  virtual bool Unused7() { return false; }                     // 7
  virtual bool Unused8() { return false; }                     // 8
  virtual bool Unused9() { return false; }                     // 9
  virtual bool Unused10() { return false; }                    // 10
  virtual bool GetKind(CString* kind) = 0;                     // 11
  virtual bool Unused12() { return false; }                    // 12
  virtual bool GetCode(CString* code) = 0;                     // 13
  virtual bool Unused14() { return false; }                    // 14
  virtual bool GetCreator(CString* creator) = 0;               // 15
  virtual bool Unused16() { return false; }                    // 16
  virtual bool GetMemo(CString* memo) = 0;                     // 17
  virtual bool Unused18() { return false; }                    // 18
  virtual bool GetRefURL(CString* url) = 0;                    // 19
  virtual bool Unused20() { return false; }                    // 20
  virtual bool GetRefTitle(CString* title) = 0;                // 21
  virtual bool Unused22() { return false; }                    // 22
  virtual bool Unused23() { return false; }                    // 23
  virtual bool Unused24() { return false; }                    // 24
  virtual bool Unused25() { return false; }                    // 25
  virtual bool GetItemCount(LONG* count) = 0;                  // 26
  virtual bool Unused27() { return false; }                    // 27
  virtual bool Unused28() { return false; }                    // 28
  virtual bool GetItemName(LONG item, CString* name) = 0;      // 29
  virtual bool Unused30() { return false; }                    // 30
  virtual bool GetItemFormat(LONG item, CString* format) = 0;  // 31
  virtual bool Unused32() { return false; }                    // 32
  virtual bool GetItemPath(LONG item, CString* path) = 0;      // 33
  virtual bool Unused34() { return false; }                    // 34
  // The track of a location of kind 2; `text` is the model's own.
  virtual bool GetItemTrack(LONG item, CString* text, LONG* track) = 0;  // 35
  virtual bool Unused36() { return false; }                              // 36
  // The track of a location of kind 3; `disc` and `text` are the model's own.
  virtual bool GetItemDiscTrack(LONG item, CString* disc, CString* text, LONG* track) = 0;  // 37
  virtual bool GetItemLocationKind(LONG item, LONG* kind) = 0;                              // 38
  virtual bool Unused39() { return false; }                                                 // 39
  virtual bool GetItemSeconds(LONG item, LONG* seconds) = 0;                                // 40
  virtual bool Unused41() { return false; }                                                 // 41
  virtual bool GetItemMediumKey(LONG item, CString* key) = 0;                               // 42
  virtual bool Unused43() { return false; }                                                 // 43
  // The contents ID of a content already in the catalogue that the item stands for, or 0.
  virtual bool GetItemContentsId(LONG item, LONG* contentsID) = 0;  // 44
  virtual bool Unused45() { return false; }                         // 45
  virtual bool GetItemMemo(LONG item, CString* memo) = 0;           // 46
};
