// The bar's texts: its string table, English or Japanese as the resources' language is.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

namespace orvex {

// The resources' module name of the bar.
inline constexpr const char* kModule = "Orvex";

// String `id` of the bar's table; empty when it has none.
CString LoadText(UINT id);
// The string with "%1" (and "%2") replaced, as the class library's formatting does.
CString FormatText(UINT id, const CString& first, const CString& second = CString());

}  // namespace orvex
