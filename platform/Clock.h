// Host stand-in for the DOS clock: the current local date and time. Used by the stamp line.
#pragma once
#include "platform/HostFile.h"

DateTime CurrentDateTime();
