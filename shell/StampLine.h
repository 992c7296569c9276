// The stamp line of the listing heading: source name, its modification time and the time of
// assembly. Built once by the set-up loop; printed by the listing heading.
#pragma once
#include <string>
#include "core/state/Options.h"
#include "platform/HostFile.h"

std::string FormatStamp(const DateTime& stamp);   // exactly 19 characters
void BuildStampLine(Options& options, const HostFile& openSource);
