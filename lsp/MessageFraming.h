// The Content-Length framing of the protocol's messages, apart from what they say: bytes in,
// whole message bodies out, and a body framed for sending. Used by the stdio loop; a page's
// worker passes whole bodies and needs none of it.
#pragma once
#include <string>
#include <string_view>

struct FrameReader {
  std::string pending;       // bytes received
  size_t taken = 0;          // those of them already taken
};

enum class FrameOutcome { Message, NeedMore, Skipped };

// Takes the next whole message out of the bytes received. Skipped: bytes that were no header
// were passed over (`note` says what), and the reader looked for the next header.
FrameOutcome TakeFrame(FrameReader& reader, std::string& body, std::string& note);
std::string FrameMessage(std::string_view body);
