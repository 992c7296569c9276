// The language service: the documents an editor has open, which of them are assembled as main
// sources, the overlay of their unsaved text over the host's files, one result per main
// source, and the answers drawn from those results (the run's own diagnostics, symbol table
// and records, never a search of the text). Plain data in byte offsets; the protocol layer
// above converts positions and speaks JSON. Called by lsp/ (and later the web page).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "core/state/CpuBackend.h"
#include "core/state/Options.h"
#include "core/state/RunRecords.h"
#include "service/AssemblyResult.h"

struct ServiceDocument {
  std::shared_ptr<const std::string> text;
  long long version = 0;
  uint64_t openOrder = 0;
};

// The diagnostics one file is to show now (possibly none, where some were shown before).
struct FileDiagnostics {
  std::string path;
  bool open = false;
  long long version = 0;
  std::vector<const DiagnosticRecord*> diagnostics;
};

struct ServiceState {
  const CpuBackend* backend = nullptr;
  Options baseOptions;             // the long options every run starts from
  std::map<std::string, ServiceDocument> documents;   // by normal host path
  uint64_t generation = 0;         // raised by every open, change, close and setting
  uint64_t assembledGeneration = 0;
  uint64_t nextOpenOrder = 0;
  std::map<std::string, AssemblyResult> results;      // by main source
  std::vector<std::string> filesWithDiagnostics;      // as last published
  std::vector<std::string> notes;   // for the log: what ended an assembly early
  // Texts replaced since the last assembly, and the buffer of one that nothing read any
  // more, kept for the next change to be made in.
  std::vector<std::shared_ptr<const std::string>> retiredTexts;
  std::string spareText;
  // The spill storage of the last assembly, emptied and reused by the next.
  std::vector<std::shared_ptr<std::string>> spareSpills;
};

// A host path as the service keys it: absolute, without "." and ".." parts.
std::string ServicePath(std::string_view hostPath);
// An empty string to make a changed text in, with the room of a text no longer read where
// there is one.
std::string TakeSpareText(ServiceState& service);

void OpenDocument(ServiceState& service, std::string_view path, std::string text, long long version);
// False for a document that is not open.
bool ChangeDocument(ServiceState& service, std::string_view path, std::string text, long long version);
void CloseDocument(ServiceState& service, std::string_view path);
void ChangeBaseOptions(ServiceState& service, const Options& options);
const ServiceDocument* FindDocument(const ServiceState& service, std::string_view path);

// True when a change has not been assembled yet.
bool AssemblyOwed(const ServiceState& service);
// Assembles every main source with the current buffers and returns the diagnostics of every
// file that has some now or had some at the last call.
std::vector<FileDiagnostics> AssembleOpenDocuments(ServiceState& service);

// The text the answers' offsets refer to: the snapshot of the result that covers the file,
// else the open buffer; nullptr when the service holds none.
const std::string* TextOfFile(const ServiceState& service, std::string_view path);

// The symbol whose name is written at `offset` of `path`, from the result that covers the file.
struct SymbolAt {
  const AssemblyResult* result = nullptr;
  uint32_t poolIndex = 0;
  const Occurrence* occurrence = nullptr;
};
SymbolAt FindSymbolAt(const ServiceState& service, std::string_view path, int64_t offset);
ServiceLocation LocationOf(const AssemblyResult& result, const Occurrence& occurrence);

std::vector<ServiceLocation> DefinitionAt(const ServiceState& service, std::string_view path, int64_t offset);
std::vector<ServiceLocation> ReferencesAt(const ServiceState& service, std::string_view path,
                                          int64_t offset, bool withDefinition);
// Markdown, "" for nothing to show. The first hover on a label or a statement after a change
// assembles the result's snapshot once more for its statements and times, kept with the
// result.
std::string HoverAt(ServiceState& service, std::string_view path, int64_t offset);

struct DocumentSymbolEntry {
  std::string name;
  SymbolKind kind = SymbolKind::Label;
  ServiceLocation location;
  std::string detail;
};
std::vector<DocumentSymbolEntry> SymbolsOfFile(const ServiceState& service, std::string_view path);
std::vector<DocumentSymbolEntry> SymbolsMatching(const ServiceState& service, std::string_view query);

// Renaming a symbol: refused (with the reason) for a reserved word, a name the assembly does
// not know, or a new name that is no name or would be another's within the significant
// length; else every place it is written. A local label's name is its part after the @ (the
// new one given with its @ or without), and another local of its scope is the one it must
// not meet; renaming a label renames the scope part of its locals' full names too.
struct RenameOutcome {
  bool refused = false;
  std::string message;
  ServiceLocation name;                 // the name at the position
  std::string placeholder;              // as it is written there
  std::string newText;                  // what every place becomes
  std::vector<ServiceLocation> places;  // every place to rewrite
};
RenameOutcome PrepareRename(const ServiceState& service, std::string_view path, int64_t offset);
RenameOutcome RenameAt(const ServiceState& service, std::string_view path, int64_t offset,
                       std::string_view newName);

enum class CompletionKind : uint8_t { Mnemonic, Register, Directive, Symbol, Macro };
struct CompletionEntry {
  std::string label;
  CompletionKind kind = CompletionKind::Symbol;
  std::string detail;
};
// What may stand at the position: in the operation field the mnemonics, directives and
// macros; in the operands the registers and the project's symbols; nothing in a comment.
std::vector<CompletionEntry> CompletionAt(const ServiceState& service, std::string_view path, int64_t offset);

// At a macro use's operands: the macro, its parameters and the one the position is in.
struct SignatureAt {
  bool found = false;
  std::string macro;
  std::vector<std::string> parameters;
  int activeParameter = 0;
};
SignatureAt SignatureHelpAt(const ServiceState& service, std::string_view path, int64_t offset);

// The blocks that fold (.IF to .ENDIF, .MACRO to .ENDM) and the lines of branches not taken
// in a file, by editor line from 1.
std::vector<LineSpan> FoldingBlocksOf(const ServiceState& service, std::string_view path);
std::vector<LineSpan> UntakenLinesOf(const ServiceState& service, std::string_view path);
