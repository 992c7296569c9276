#include "lsp/MessageFraming.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr std::string_view kLengthField = "content-length:";
// A header larger than this is no header: the reader skips on rather than wait for ever.
constexpr size_t kMaxHeader = 4096;

bool StartsWithField(std::string_view line, std::string_view field) {
  if (line.size() < field.size()) return false;
  for (size_t i = 0; i < field.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != field[i]) return false;
  }
  return true;
}

// Where the next "Content-Length:" begins at or after `from`, case-insensitively.
size_t FindLengthField(const std::string& text, size_t from) {
  for (size_t at = from; at + kLengthField.size() <= text.size(); ++at) {
    if (StartsWithField(std::string_view(text).substr(at), kLengthField)) return at;
  }
  return std::string::npos;
}

}  // namespace

FrameOutcome TakeFrame(FrameReader& reader, std::string& body, std::string& note) {
  std::string& text = reader.pending;
  const size_t field = FindLengthField(text, 0);
  if (field == std::string::npos) {
    // Keep a tail that may be the start of a field split across reads.
    if (text.size() > kMaxHeader) {
      note = "bytes without a Content-Length header skipped";
      text.erase(0, text.size() - kLengthField.size());
      return FrameOutcome::Skipped;
    }
    return FrameOutcome::NeedMore;
  }
  if (field != 0) {
    const bool blank = text.find_first_not_of(" \t\r\n") >= field;
    text.erase(0, field);
    if (!blank) {
      note = "bytes before a Content-Length header skipped";
      return FrameOutcome::Skipped;
    }
  }
  const size_t headerEnd = text.find("\r\n\r\n");
  if (headerEnd == std::string::npos) {
    if (text.size() > kMaxHeader) {
      note = "a header without its end skipped";
      text.erase(0, kLengthField.size());
      return FrameOutcome::Skipped;
    }
    return FrameOutcome::NeedMore;
  }
  const std::string value = text.substr(kLengthField.size(), text.find("\r\n") - kLengthField.size());
  char* end = nullptr;
  const long long length = std::strtoll(value.c_str(), &end, 10);
  bool digits = end != value.c_str();
  for (; digits && *end != 0; ++end) {
    if (*end != ' ' && *end != '\t') digits = false;
  }
  if (!digits || length < 0) {
    note = "a Content-Length that is not a number skipped";
    text.erase(0, kLengthField.size());
    return FrameOutcome::Skipped;
  }
  const size_t start = headerEnd + 4;
  if (text.size() - start < static_cast<unsigned long long>(length)) return FrameOutcome::NeedMore;
  body = text.substr(start, static_cast<size_t>(length));
  text.erase(0, start + static_cast<size_t>(length));
  return FrameOutcome::Message;
}

std::string FrameMessage(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}
