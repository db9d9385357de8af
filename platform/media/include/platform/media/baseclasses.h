// Everything a filter library builds on: the streaming base classes, transform filters,
// reference clocks, factory templates and registration, property pages.
#pragma once

#include "platform/media/filterreg.h"
#include "platform/media/propertypage.h"
#include "platform/media/refclock.h"
#include "platform/media/streambase.h"
#include "platform/media/transform.h"
