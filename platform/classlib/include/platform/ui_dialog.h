// Dialogs, the basic controls as models (state and notifications, no drawing), message
// boxes and the class library's dialog object: everything a program's dialogs use.
// Dialogs are built from templates defined in code (platform/resources.h); tests drive
// them by control id through the user_* actions and answer message boxes through a hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classlib/dialog.h"
#include "platform/classlib/message_box.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/input.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/cstring.h"
#include "platform/resources.h"
#include "platform/ui.h"
