// Between the runtime and the local servers (objects of another process).
#pragma once

#include "platform/com/com.h"

namespace platform::com::detail {

// True when the calling thread has initialised the runtime.
bool thread_initialised();

// Creates an object of a class served by another program (see com.h): REGDB_E_CLASSNOTREG
// when no program serves it now and none is registered to.
HRESULT create_local_object(REFCLSID clsid, IUnknown* outer, REFIID iid, void** ppv);

}  // namespace platform::com::detail
