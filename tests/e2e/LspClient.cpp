/*
 * Plays a whole language-server session as one batch. The calls on a script append JSON messages
 * in the order they are made, Bytes joins them as Content-Length frames, and RunLsp gives that
 * text to the program in one piece, so no message can depend on an earlier answer. TranscriptOf
 * then cuts the output back into messages, which the query methods search by request id or by
 * file. Files are matched through PathOfFileUri and lexical normalisation, so a URI may be spelled
 * differently from the one FileUri builds.
 */
#include "LspClient.h"

#include <cstdlib>

namespace fs = std::filesystem;

std::string FileUri(const fs::path& path) {
  std::string text = path.generic_string();
  std::string uri = "file://";
  if (text.size() > 1 && text[1] == ':') uri += '/';
  for (unsigned char ch : text) {
    if (ch == ' ' || ch == '%' || ch == '#' || ch == '?') {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[ch >> 4];
      uri += kHex[ch & 15];
    } else {
      uri += static_cast<char>(ch);
    }
  }
  return uri;
}

fs::path PathOfFileUri(const std::string& uri) {
  std::string rest = uri.rfind("file://", 0) == 0 ? uri.substr(7) : uri;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // An escape needs two characters after the percent sign; a shorter tail, such as a final %2,
    // is kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      path += static_cast<char>(std::strtol(rest.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // Tested after decoding, so that a colon sent as %3A also counts as a drive: /c%3A/x becomes
  // c:/x.
  if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  return fs::path(path).lexically_normal();
}

std::string Framed(const json& message) {
  const std::string body = message.dump();
  // The length is in bytes of the UTF-8 text, as the protocol requires, not in characters.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int LspScript::Request(const std::string& method, const json& params) {
  const int id = nextId++;
  messages.push_back({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  return id;
}

void LspScript::Notify(const std::string& method, const json& params) {
  messages.push_back({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

void LspScript::Initialize(const json& initializationOptions) {
  json params = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}};
  if (!initializationOptions.is_null()) params["initializationOptions"] = initializationOptions;
  Request("initialize", params);
  // Queued straight after the request, without waiting for its response.
  Notify("initialized", json::object());
}

void LspScript::Open(const fs::path& file, const std::string& text, int version) {
  Notify("textDocument/didOpen",
         {{"textDocument", {{"uri", FileUri(file)}, {"languageId", "asm"}, {"version", version}, {"text", text}}}});
}

void LspScript::ChangeWhole(const fs::path& file, const std::string& text, int version) {
  // A change without a range replaces the whole document.
  Notify("textDocument/didChange", {{"textDocument", {{"uri", FileUri(file)}, {"version", version}}},
                                    {"contentChanges", json::array({{{"text", text}}})}});
}

// Line and character count from 0. The position and document are written into the caller's extra
// parameters, replacing entries of the same names.
int LspScript::At(const std::string& method, const fs::path& file, int line, int character, json extra) {
  extra["textDocument"] = {{"uri", FileUri(file)}};
  extra["position"] = {{"line", line}, {"character", character}};
  return Request(method, extra);
}

void LspScript::Shutdown() {
  Request("shutdown", nullptr);
  Notify("exit", nullptr);
}

std::string LspScript::Bytes() const {
  std::string bytes;
  for (const json& message : messages) bytes += Framed(message);
  return bytes;
}

json LspTranscript::ResponseTo(int id) const {
  for (const json& message : received) {
    // A request from the server has an id of its own that may equal ours; its method tells it from
    // a response.
    if (message.contains("id") && message["id"] == id && !message.contains("method")) return message;
  }
  return nullptr;
}

json LspTranscript::LastDiagnostics(const fs::path& file) const {
  json last = nullptr;
  for (const json& message : received) {
    if (message.value("method", "") != "textDocument/publishDiagnostics") continue;
    // An empty array means that the file was last published without diagnostics; null means that
    // nothing was published for it.
    if (PathOfFileUri(message["params"]["uri"]) == file.lexically_normal()) last = message["params"]["diagnostics"];
  }
  return last;
}

int LspTranscript::CountPublished(const fs::path& file) const {
  int count = 0;
  for (const json& message : received) {
    if (message.value("method", "") == "textDocument/publishDiagnostics" &&
        PathOfFileUri(message["params"]["uri"]) == file.lexically_normal()) {
      ++count;
    }
  }
  return count;
}

LspTranscript RunLsp(const std::string& program, const fs::path& dir, const std::string& input,
                     const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--lsp"};
  args.insert(args.end(), options.begin(), options.end());
  return TranscriptOf(RunProgramBytes(program, args, dir, input));
}

LspTranscript TranscriptOf(RunResult run) {
  LspTranscript transcript;
  transcript.run = std::move(run);
  // Refers to the moved-to copy, since the parameter's own output is no longer usable here.
  const std::string& out = transcript.run.output;
  size_t at = 0;
  while (at < out.size()) {
    const size_t header = out.find("Content-Length: ", at);
    const size_t end = out.find("\r\n\r\n", at);
    // Each frame must begin exactly where the previous one ended, so one stray byte between frames
    // stops the reading.
    if (header != at || end == std::string::npos) {
      transcript.framesWhole = false;
      break;
    }
    const size_t length = std::strtoul(out.c_str() + header + 16, nullptr, 10);
    const size_t start = end + 4;
    if (start + length > out.size()) {
      transcript.framesWhole = false;
      break;
    }
    // A body that is not JSON is stored as a discarded value instead of throwing, and leaves
    // framesWhole as it is.
    transcript.received.push_back(json::parse(out.substr(start, length), nullptr, false));
    at = start + length;
  }
  return transcript;
}

std::string VcLineOf(const json& diagnostic, const fs::path& file, const fs::path& dir) {
  const json& start = diagnostic["range"]["start"];
  const json& end = diagnostic["range"]["end"];
  std::string line = file.lexically_normal().lexically_relative(dir.lexically_normal()).generic_string();
  line += "(" + std::to_string(start["line"].get<int>() + 1);
  if (end != start) line += "," + std::to_string(start["character"].get<int>() + 1);
  line += diagnostic["severity"] == 1 ? "): error " : "): warning ";
  line += std::to_string(diagnostic["code"].get<int>()) + ": " + diagnostic["message"].get<std::string>();
  return line;
}
