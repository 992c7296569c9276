// A small client of the language server for the end-to-end tests: a script of messages sent
// at once on standard input, the program run on it in a scratch folder, and the messages it
// wrote back, read from their Content-Length frames.
#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"

using nlohmann::json;

std::string FileUri(const std::filesystem::path& path);
std::filesystem::path PathOfFileUri(const std::string& uri);
// Frames a message as a client sends it.
std::string Framed(const json& message);

struct LspScript {
  std::vector<json> messages;
  int nextId = 1;
  // Returns the request's id.
  int Request(const std::string& method, const json& params);
  void Notify(const std::string& method, const json& params);
  void Initialize(const json& initializationOptions = nullptr);
  void Open(const std::filesystem::path& file, const std::string& text, int version = 1);
  void ChangeWhole(const std::filesystem::path& file, const std::string& text, int version);
  // A request at a position of a file: textDocument/definition, hover, ...
  int At(const std::string& method, const std::filesystem::path& file, int line, int character,
         json extra = json::object());
  void Shutdown();   // shutdown, then exit
  std::string Bytes() const;
};

struct LspTranscript {
  RunResult run;
  std::vector<json> received;
  bool framesWhole = true;   // every byte of standard output was part of a frame
  // The response to a request, or null.
  json ResponseTo(int id) const;
  // The last diagnostics published for a file, or null when none were.
  json LastDiagnostics(const std::filesystem::path& file) const;
  int CountPublished(const std::filesystem::path& file) const;
};

LspTranscript RunLsp(const std::string& program, const std::filesystem::path& dir,
                     const std::string& input, const std::vector<std::string>& options = {});
inline LspTranscript RunLsp(const std::string& program, const std::filesystem::path& dir,
                            const LspScript& script, const std::vector<std::string>& options = {}) {
  return RunLsp(program, dir, script.Bytes(), options);
}
// The messages of a run whose output is the server's standard output as it wrote it.
LspTranscript TranscriptOf(RunResult run);

// A diagnostic as the editor form of Visual Studio shows it, for comparison with a batch run:
// "FILE(LINE,COLUMN): warning N: TEXT", FILE relative to `dir`.
std::string VcLineOf(const json& diagnostic, const std::filesystem::path& file,
                     const std::filesystem::path& dir);
