/*
 * Takes the system time and has LocalDateTime break it into local fields.
 */
#include "platform/Clock.h"

#include <ctime>

DateTime CurrentDateTime() { return LocalDateTime(std::time(nullptr)); }
