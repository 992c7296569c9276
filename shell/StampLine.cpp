#include "shell/StampLine.h"

#include <cstdio>

#include "platform/Clock.h"

std::string FormatStamp(const DateTime& stamp) {
  char text[64];
  std::snprintf(text, sizeof text, "%2u/%02u/%u%3u:%02u:%02u", unsigned{stamp.month},
                unsigned{stamp.day}, unsigned{stamp.year}, unsigned{stamp.hour},
                unsigned{stamp.minute}, unsigned{stamp.second});
  std::string result(text);
  // Fixed width: a long year pushes the seconds out, a short one leaves blanks at the end.
  result.resize(19, ' ');
  return result;
}

void BuildStampLine(Options& options, const HostFile& openSource) {
  std::string line = " File: " + options.sourceName;
  line += " Created: " + FormatStamp(ModificationTime(openSource));
  line += " Assembled: " + FormatStamp(CurrentDateTime());
  if (line.size() > kMaxCommandLength) line.resize(kMaxCommandLength);
  options.stampLine = line;
}
