#include "shell/StampLine.h"
std::string FormatStamp(const DateTime&) { return {}; }
void BuildStampLine(Options&, const HostFile&) {}
