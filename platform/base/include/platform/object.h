// The root of the class library's object classes: five virtual operations in this slot
// order (run-time class, destructor, serialization, validity check, diagnostic dump).
// A class without run-time class information of its own answers null; serialization,
// validity check and dump do nothing unless a class replaces them.
//
// Run-time class checks: a class that says DECLARE_DYNAMIC(itself) in its body and
// IMPLEMENT_DYNAMIC(itself, base) in one source answers IsKindOf for itself and every
// class on its chain of bases (platform/classlib/object.h).
#pragma once

#include "platform/types.h"

class CArchive;
class CDumpContext;

struct CRuntimeClass {
  const char* m_lpszClassName;
  CRuntimeClass* m_pBaseClass;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
      if (c == base) return TRUE;
    return FALSE;
  }
};

class CObject {
 public:
  static inline CRuntimeClass classCObject{"CObject", nullptr};

  virtual CRuntimeClass* GetRuntimeClass() const { return nullptr; }
  virtual ~CObject() = default;
  virtual void Serialize(CArchive&) {}
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext&) const {}

  // Every object is a CObject; beyond that, only classes with run-time class information
  // answer for their chain.
  BOOL IsKindOf(const CRuntimeClass* c) const {
    if (c == &classCObject) return TRUE;
    const CRuntimeClass* mine = GetRuntimeClass();
    return mine && mine->IsDerivedFrom(c);
  }

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};
