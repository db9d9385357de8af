// The run-time class macros over the class library's root object (platform/object.h).
#pragma once

#include "platform/object.h"

// Gives a class a static CRuntimeClass that records its name and links to its base's;
// DECLARE_DYNAMIC goes in the class body and IMPLEMENT_DYNAMIC in one source file, or the record
// is defined twice.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)       \
 public:                                  \
  static CRuntimeClass class##class_name; \
  CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                         \
  CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_class_name)}; \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }
