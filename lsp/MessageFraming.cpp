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
size_t FindLengthField(std::string_view text, size_t from) {
  for (size_t at = from; at + kLengthField.size() <= text.size(); ++at) {
    if (StartsWithField(text.substr(at), kLengthField)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

FrameOutcome TakeFrame(FrameReader& reader, std::string& body, std::string& note) {
  // The bytes taken are dropped from the front in one step once they are the larger part, so
  // that many messages received at once cost no more than their own length each.
  if (reader.taken > 0 && reader.taken * 2 >= reader.pending.size()) {
    reader.pending.erase(0, reader.taken);
    reader.taken = 0;
  }
  std::string_view text = std::string_view(reader.pending).substr(reader.taken);
  auto drop = [&reader, &text](size_t count) {
    reader.taken += count;
    text.remove_prefix(count);
  };
  const size_t field = FindLengthField(text, 0);
  if (field == std::string_view::npos) {
    // Keep a tail that may be the start of a field split across reads.
    if (text.size() > kMaxHeader) {
      note = "bytes without a Content-Length header skipped";
      drop(text.size() - kLengthField.size());
      return FrameOutcome::Skipped;
    }
    return FrameOutcome::NeedMore;
  }
  if (field != 0) {
    const bool blank = text.find_first_not_of(" \t\r\n") >= field;
    drop(field);
    if (!blank) {
      note = "bytes before a Content-Length header skipped";
      return FrameOutcome::Skipped;
    }
  }
  const size_t headerEnd = text.find("\r\n\r\n");
  if (headerEnd == std::string_view::npos) {
    if (text.size() > kMaxHeader) {
      note = "a header without its end skipped";
      drop(kLengthField.size());
      return FrameOutcome::Skipped;
    }
    return FrameOutcome::NeedMore;
  }
  const std::string value(text.substr(kLengthField.size(), text.find("\r\n") - kLengthField.size()));
  char* end = nullptr;
  const long long length = std::strtoll(value.c_str(), &end, 10);
  bool digits = end != value.c_str();
  for (; digits && *end != 0; ++end) {
    if (*end != ' ' && *end != '\t') digits = false;
  }
  if (!digits || length < 0) {
    note = "a Content-Length that is not a number skipped";
    drop(kLengthField.size());
    return FrameOutcome::Skipped;
  }
  const size_t start = headerEnd + 4;
  if (text.size() - start < static_cast<unsigned long long>(length)) return FrameOutcome::NeedMore;
  body.assign(text.substr(start, static_cast<size_t>(length)));
  drop(start + static_cast<size_t>(length));
  return FrameOutcome::Message;
}

std::string FrameMessage(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}
