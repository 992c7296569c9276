/*
 * Answers a language client's JSON-RPC messages from an assembler run as a service. HandleMessage
 * parses one message, checks it against the server's state and the method table, and calls a
 * handler, which reads its fields, asks the service and queues the answer in server.outgoing.
 * Document and settings handlers change only the service's state; the assembly this makes owing
 * runs in AssembleIfOwed, before the next question is answered or when the caller uses RunPending.
 * StartServer must come first, since handlers need the backend and the argument reader. The server
 * keeps the client's own spelling of each URI, so that answers name a document as the client does.
 */
#include "lsp/LspServer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <map>

#include "lsp/TextPositions.h"

using nlohmann::json;

namespace {

// Error codes that JSON-RPC 2.0 fixes, apart from kServerNotInitialized, which the Language Server
// Protocol adds. Clients act on the numbers, so they cannot be chosen freely.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// Gives -1 for a character that is no hex digit, which lets PathOfUri test an escape before it
// decodes it.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// "file:///dir/a.asm" to "/dir/a.asm"; on Windows "file:///c%3A/dir" to "c:/dir".
std::string PathOfUri(const std::string& uri) {
  // A text without the file scheme is taken as a path already, and still has its escapes decoded.
  std::string rest = uri.rfind("file://", 0) == 0 ? uri.substr(7) : uri;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Both digits must be there and be hex: "%3A" becomes ':' (3 * 16 + 10 = 58), while the '%' of
    // "100%" is kept as an ordinary character.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
#ifdef _WIN32
  // Runs after the decoding, since the colon often arrives as %3A: "/c:/dir" has it at index 2 and
  // loses its leading slash.
  if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
#endif
  // Paths serve as keys in server.uris and in the service, so a path from a client takes the one
  // form that ServicePath gives.
  return ServicePath(path);
}

std::string UriOf(const LspServer& server, const std::string& path) {
  auto known = server.uris.find(path);
  if (known != server.uris.end()) return known->second;
  std::string uri = "file://";
#ifdef _WIN32
  uri += '/';
#endif
  static const char kHex[] = "0123456789ABCDEF";
  // The byte is unsigned because isalnum may not be given a negative value and the shift below
  // indexes kHex: 0xC3 gives 12 and 3, so "%C3".
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~' ||
        (ch == ':' && uri.size() <= 9)) {
      uri += static_cast<char>(ch);
    } else {
      uri += '%';
      uri += kHex[ch >> 4];
      uri += kHex[ch & 15];
    }
  }
  return uri;
}

// Reads the document path of a request and, on the way, remembers the client's URI for it, the
// latest spelling replacing an earlier one. Gives an empty string when the parameters name no
// document, so a caller needs no shape check of its own for the path.
std::string PathNamed(LspServer& server, const json& params) {
  if (!params.is_object() || !params.contains("textDocument")) return "";
  const json& document = params["textDocument"];
  if (!document.is_object() || !document.contains("uri") || !document["uri"].is_string()) return "";
  const std::string uri = document["uri"].get<std::string>();
  std::string path = PathOfUri(uri);
  server.uris[path] = uri;
  return path;
}

// Queues a message as one line of JSON without a length header. Names and texts from a source can
// hold bytes that are not UTF-8, on which the library would throw by default; the replace handler
// puts U+FFFD in their place.
void Send(LspServer& server, const json& message) {
  server.outgoing.push_back(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The id goes back exactly as it came, number or string, since the client pairs answers with
// requests by it. A null result is still an answer.
void Reply(LspServer& server, const json& id, const json& result) {
  Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

// An error response carries "error" instead of "result", never both. The id is null when the
// message could not be read far enough to have one.
void Fail(LspServer& server, const json& id, int code, const std::string& message) {
  Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// For the log and not for the client: the way to report a notification that was dropped, since a
// notification gets no response.
void Note(LspServer& server, const std::string& line) {
  server.log.push_back(std::string(server.service.backend->programName) + " --lsp: " + line);
}

json PositionJson(TextPosition position) {
  return {{"line", position.line}, {"character", position.character}};
}

// Turns a byte stretch into the line and character pairs of the protocol, which needs the file's
// text. If the service has no text for the path, the offsets are measured in an empty text.
json RangeOf(const ServiceState& service, const ServiceLocation& location) {
  const std::string* text = TextOfFile(service, location.path);
  const std::string_view view = text == nullptr ? std::string_view() : std::string_view(*text);
  return {{"start", PositionJson(PositionOfOffset(view, location.offset))},
          {"end", PositionJson(PositionOfOffset(view, location.offset + location.length))}};
}

json LocationJson(const LspServer& server, const ServiceLocation& location) {
  return {{"uri", UriOf(server, location.path)}, {"range", RangeOf(server.service, location)}};
}

// The byte offset a request's position names, in the text its answer is drawn from.
int64_t OffsetNamed(const LspServer& server, const std::string& path, const json& params) {
  // Gives -1 when there is no text or no position. The handlers pass that on to the service as it
  // is, so the service's lookups must accept an offset of -1.
  const std::string* text = TextOfFile(server.service, path);
  if (text == nullptr || !params.contains("position") || !params["position"].is_object()) return -1;
  const json& position = params["position"];
  TextPosition at;
  // A missing number counts as 0; one of the wrong type makes the library throw, which
  // HandleMessage turns into an invalid-parameters error.
  at.line = position.value("line", 0LL);
  at.character = position.value("character", 0LL);
  return OffsetOfPosition(*text, at);
}

json CaretRange(const ServiceState& service, const std::string& path, int64_t line, uint32_t column) {
  const std::string* text = TextOfFile(service, path);
  const std::string_view view = text == nullptr ? std::string_view() : std::string_view(*text);
  const int64_t bytes = column == 0 ? 0 : column - 1;
  // Without the text a byte cannot be converted to a UTF-16 character, so the byte count itself
  // stands in for it.
  TextPosition start = text == nullptr ? TextPosition{line - 1, bytes} : PositionInLine(view, line, bytes);
  if (start.line < 0) start.line = 0;
  TextPosition end = start;
  if (column != 0) ++end.character;
  return {{"start", PositionJson(start)}, {"end", PositionJson(end)}};
}

// Column 0 is passed because a recorded place has a line but no column.
json PlaceLocation(const LspServer& server, const RecordedPlace& place) {
  const ServiceState& service = server.service;
  return {{"uri", UriOf(server, ServicePath(place.path))},
          {"range", CaretRange(service, ServicePath(place.path), place.line, 0)}};
}

json DiagnosticJson(const LspServer& server, const DiagnosticRecord& record) {
  const ServiceState& service = server.service;
  // The protocol numbers severities: 1 is an error, 2 a warning. Whatever is not 'W' is shown as
  // an error.
  json diagnostic = {{"range", CaretRange(service, record.path, record.line, record.column)},
                     {"severity", record.severity == 'W' ? 2 : 1},
                     {"code", record.code},
                     {"source", service.backend->programName},
                     {"message", record.text}};
  json related = json::array();
  // macroBodies and macroNames run in parallel, so there must be a name for each body line. Both
  // go innermost first, and the client gets them in that order.
  for (size_t i = 0; i < record.macroBodies.size(); ++i) {
    related.push_back({{"location", PlaceLocation(server, record.macroBodies[i])},
                       {"message", "in the body of macro " + record.macroNames[i]}});
  }
  for (const RecordedPlace& from : record.includedFrom) {
    related.push_back({{"location", PlaceLocation(server, from)}, {"message", "included from here"}});
  }
  // A note has no place of its own, but related information must have one, so it takes the range
  // of the diagnostic.
  for (const std::string& note : record.notes) {
    related.push_back({{"location", {{"uri", UriOf(server, record.path)},
                                     {"range", CaretRange(service, record.path, record.line, record.column)}}},
                       {"message", note}});
  }
  if (!related.empty()) diagnostic["relatedInformation"] = related;
  return diagnostic;
}

// A published list replaces what the client showed for that URI, so an empty list is sent too: it
// clears old diagnostics. The version is given just for open documents, and lets a client tell
// which state of the text the list belongs to.
void Publish(LspServer& server, const std::vector<FileDiagnostics>& lists) {
  for (const FileDiagnostics& list : lists) {
    json diagnostics = json::array();
    for (const DiagnosticRecord* record : list.diagnostics) diagnostics.push_back(DiagnosticJson(server, *record));
    json params = {{"uri", UriOf(server, list.path)}, {"diagnostics", diagnostics}};
    if (list.open) params["version"] = list.version;
    Send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
  }
}

// Reads answer from the assembly of every change before them.
void AssembleIfOwed(LspServer& server) {
  // Handlers may call this freely: with no change since the last assembly it costs one test.
  // Otherwise the diagnostics are queued ahead of the answer to the request that caused the run.
  if (!AssemblyOwed(server.service)) return;
  Publish(server, AssembleOpenDocuments(server.service));
  for (const std::string& note : server.service.notes) Note(server, note);
  // The service gathers notes until they are taken; without the clearing, the next run would log
  // these again.
  server.service.notes.clear();
}

// The client's settings: {"arguments": ["--include-dir=inc", ...]}, also under "cross8".
void TakeSettings(LspServer& server, const json& settings) {
  const json* holder = &settings;
  if (settings.is_object() && settings.contains("cross8")) holder = &settings["cross8"];
  // Settings without an argument list leave the options alone, while an empty list goes on and
  // brings back the start options.
  if (!holder->is_object() || !holder->contains("arguments") || !(*holder)["arguments"].is_array()) return;
  std::vector<std::string> arguments;
  for (const json& argument : (*holder)["arguments"]) {
    if (argument.is_string()) arguments.push_back(argument.get<std::string>());
  }
  // Starts from the options of the program start, not from the current ones, so new settings
  // replace the earlier ones. If "--include-dir=a" is followed by "--include-dir=b", only b is
  // added to the folders given at the start.
  Options options = server.startOptions;
  const std::string problem = server.readArguments(options, arguments, *server.service.backend);
  // The reader works on a copy, so arguments it refuses leave the options in force untouched.
  if (!problem.empty()) {
    Note(server, "settings not taken: " + problem);
    return;
  }
  ChangeBaseOptions(server.service, options);
}

// What the client may ask for; it has to agree with kMethods. Change 2 means edits come as ranges,
// which OnDidChange applies, and UTF-16 is the unit of the characters in positions. The one token
// type has index 0, the number OnSemanticTokens writes.
json Capabilities() {
  return {{"positionEncoding", "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"documentHighlightProvider", true},
          {"hoverProvider", true},
          {"documentSymbolProvider", true},
          {"workspaceSymbolProvider", true},
          {"renameProvider", {{"prepareProvider", true}}},
          {"completionProvider", {{"triggerCharacters", json::array()}}},
          {"signatureHelpProvider", {{"triggerCharacters", {" ", ","}}}},
          {"foldingRangeProvider", true},
          {"semanticTokensProvider",
           {{"legend", {{"tokenTypes", {"comment"}}, {"tokenModifiers", json::array()}}}, {"full", true}}}};
}

// The numbers are the protocol's SymbolKind values. Undefined leaves the switch and is shown as a
// variable.
int SymbolKindNumber(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Label: return 20;      // Key: a place in the code
    case SymbolKind::Equate: return 14;     // Constant
    case SymbolKind::Set: return 13;        // Variable
    case SymbolKind::Macro: return 12;      // Function
    case SymbolKind::Undefined: break;
  }
  return 13;
}

using Handler = void (*)(LspServer& server, const json& id, const json& params);

void OnInitialize(LspServer& server, const json& id, const json& params) {
  // Set by the request itself, not by the "initialized" notification that follows, so WorkPending
  // can report work from here on.
  server.initialized = true;
  if (params.is_object() && params.contains("initializationOptions")) {
    TakeSettings(server, params["initializationOptions"]);
  }
  Reply(server, id, {{"capabilities", Capabilities()},
                     {"serverInfo", {{"name", server.service.backend->programName}}}});
}

void OnShutdown(LspServer& server, const json& id, const json&) {
  // From here HandleMessage refuses all but exit, and WorkPending reports nothing more to do.
  server.shutdownRequested = true;
  Reply(server, id, nullptr);
}

// Just sets the flag; ending the message loop is up to the caller, which then takes the process
// status from ExitStatus.
void OnExit(LspServer& server, const json&, const json&) { server.exitRequested = true; }

void OnDidOpen(LspServer& server, const json&, const json& params) {
  const std::string path = PathNamed(server, params);
  const json& document = params["textDocument"];
  if (path.empty() || !document.contains("text") || !document["text"].is_string()) {
    Note(server, "didOpen without a document's uri and text ignored");
    return;
  }
  OpenDocument(server.service, path, document["text"].get<std::string>(), document.value("version", 0LL));
}

// The changes apply in order, each to the text the one before left; no range is the whole text.
void OnDidChange(LspServer& server, const json&, const json& params) {
  const std::string path = PathNamed(server, params);
  const ServiceDocument* document = FindDocument(server.service, path);
  if (document == nullptr) {
    Note(server, "change to a document that is not open ignored: " + path);
    return;
  }
  if (!params.contains("contentChanges") || !params["contentChanges"].is_array()) return;
  // The buffer the last assembly read stays as it is: each change makes the new text in one
  // copy, the parts before and after the range around the text put in.
  std::string text;
  // Points at the text the next change applies to: first the document's own, then the local copy.
  // Positions in a change refer to the text left by the changes before it, so they must be
  // converted against this one.
  const std::string* current = document->text.get();
  for (const json& change : params["contentChanges"]) {
    if (!change.is_object() || !change.contains("text") || !change["text"].is_string()) continue;
    const std::string& inserted = change["text"].get_ref<const std::string&>();
    if (!change.contains("range")) {
      text = inserted;
      current = &text;
      continue;
    }
    const json& range = change["range"];
    TextPosition start{range["start"].value("line", 0LL), range["start"].value("character", 0LL)};
    TextPosition end{range["end"].value("line", 0LL), range["end"].value("character", 0LL)};
    int64_t from = OffsetOfPosition(*current, start);
    int64_t to = OffsetOfPosition(*current, end);
    // A range given backwards is turned round, since the subtraction below would otherwise wrap in
    // size_t.
    if (to < from) std::swap(from, to);
    // The result is appended to this string, so it must come empty. Replacing characters 5 to 6 of
    // "LD A,1" with "2" reserves 6 - 1 + 1 = 6 bytes and joins "LD A,", "2" and nothing.
    std::string made = TakeSpareText(server.service);
    made.reserve(current->size() - static_cast<size_t>(to - from) + inserted.size());
    made.append(*current, 0, static_cast<size_t>(from)).append(inserted).append(*current, static_cast<size_t>(to));
    // Moved in only now, because current may point at text itself and was read while the new
    // string was made.
    text = std::move(made);
    current = &text;
  }
  if (current != &text) text = *current;   // none that could be read: the same text again
  ChangeDocument(server.service, path, std::move(text), params["textDocument"].value("version", 0LL));
}

void OnDidClose(LspServer& server, const json&, const json& params) {
  CloseDocument(server.service, PathNamed(server, params));
}

void OnDidChangeConfiguration(LspServer& server, const json&, const json& params) {
  if (params.is_object() && params.contains("settings")) TakeSettings(server, params["settings"]);
}

void OnDefinition(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  json locations = json::array();
  // The path is taken in a statement of its own before this, so the client's URI is already
  // remembered when the locations are written. No definition gives an empty array, not an error.
  for (const ServiceLocation& at : DefinitionAt(server.service, path, OffsetNamed(server, path, params))) {
    locations.push_back(LocationJson(server, at));
  }
  Reply(server, id, locations);
}

void OnReferences(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  // The declaration is included unless the client says otherwise.
  bool withDefinition = true;
  if (params.contains("context") && params["context"].is_object()) {
    withDefinition = params["context"].value("includeDeclaration", true);
  }
  json locations = json::array();
  for (const ServiceLocation& at :
       ReferencesAt(server.service, path, OffsetNamed(server, path, params), withDefinition)) {
    locations.push_back(LocationJson(server, at));
  }
  Reply(server, id, locations);
}

void OnDocumentHighlight(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  json highlights = json::array();
  for (const ServiceLocation& at : ReferencesAt(server.service, path, OffsetNamed(server, path, params), true)) {
    // References are found across the files of the run, but a highlight carries no URI, so those
    // in other files must be left out.
    if (at.path == path) highlights.push_back({{"range", RangeOf(server.service, at)}});
  }
  Reply(server, id, highlights);
}

void OnHover(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  const std::string text = HoverAt(server.service, path, OffsetNamed(server, path, params));
  // Null is the protocol's answer for nothing to show.
  if (text.empty()) {
    Reply(server, id, nullptr);
    return;
  }
  Reply(server, id, {{"contents", {{"kind", "markdown"}, {"value", text}}}});
}

// The flat form of a symbol for the workspace search: it carries its file, unlike the entries of
// OnDocumentSymbol, and has no detail field, so the detail goes in as the container name.
json SymbolInformation(const LspServer& server, const DocumentSymbolEntry& entry) {
  json symbol = {{"name", entry.name},
                 {"kind", SymbolKindNumber(entry.kind)},
                 {"location", LocationJson(server, entry.location)}};
  if (!entry.detail.empty()) symbol["containerName"] = entry.detail;
  return symbol;
}

void OnDocumentSymbol(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  json symbols = json::array();
  for (const DocumentSymbolEntry& entry : SymbolsOfFile(server.service, path)) {
    const json range = RangeOf(server.service, entry.location);
    // The selection range must lie within the full range; giving the name's own range for both
    // meets that.
    json symbol = {{"name", entry.name}, {"kind", SymbolKindNumber(entry.kind)},
                   {"range", range}, {"selectionRange", range}};
    if (!entry.detail.empty()) symbol["detail"] = entry.detail;
    symbols.push_back(symbol);
  }
  Reply(server, id, symbols);
}

void OnWorkspaceSymbol(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  // A missing query is searched for as an empty one.
  const std::string query = params.is_object() ? params.value("query", std::string()) : std::string();
  json symbols = json::array();
  for (const DocumentSymbolEntry& entry : SymbolsMatching(server.service, query)) {
    symbols.push_back(SymbolInformation(server, entry));
  }
  Reply(server, id, symbols);
}

// The protocol's code for a well-formed request that could not be carried out. Both rename
// handlers send it with the service's reason, which the client can show to the user.
constexpr int kRequestFailed = -32803;

void OnPrepareRename(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  const RenameOutcome outcome = PrepareRename(server.service, path, OffsetNamed(server, path, params));
  if (outcome.refused) {
    Fail(server, id, kRequestFailed, outcome.message);
    return;
  }
  Reply(server, id, {{"range", RangeOf(server.service, outcome.name)}, {"placeholder", outcome.placeholder}});
}

void OnRename(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  const std::string newName = params.value("newName", std::string());
  // The new name goes on unchecked, empty if missing: accepting or refusing it is left to
  // RenameAt.
  const RenameOutcome outcome = RenameAt(server.service, path, OffsetNamed(server, path, params), newName);
  if (outcome.refused) {
    Fail(server, id, kRequestFailed, outcome.message);
    return;
  }
  json changes = json::object();
  for (const ServiceLocation& place : outcome.places) {
    // The first edit for a URI turns its null entry into an array, which groups the edits by file.
    // All ranges are measured in the text as it stands, as the protocol wants, not in the text
    // after the earlier edits. The client makes the edits; nothing is changed here.
    changes[UriOf(server, place.path)].push_back({{"range", RangeOf(server.service, place)}, {"newText", outcome.newText}});
  }
  Reply(server, id, {{"changes", changes}});
}

// These are the protocol's CompletionItemKind values, a different numbering from that of
// SymbolKindNumber: a constant is 21 here and 14 there. The 1 at the end is plain text.
int CompletionKindNumber(CompletionKind kind) {
  switch (kind) {
    case CompletionKind::Mnemonic: return 14;    // Keyword
    case CompletionKind::Register: return 6;     // Variable
    case CompletionKind::Directive: return 14;
    case CompletionKind::Symbol: return 21;      // Constant
    case CompletionKind::Macro: return 3;        // Function
  }
  return 1;
}

void OnCompletion(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  json items = json::array();
  for (const CompletionEntry& entry : CompletionAt(server.service, path, OffsetNamed(server, path, params))) {
    items.push_back({{"label", entry.label}, {"kind", CompletionKindNumber(entry.kind)}, {"detail", entry.detail}});
  }
  // A complete list lets the client narrow it down itself as the user types on, without asking
  // again.
  Reply(server, id, {{"isIncomplete", false}, {"items", items}});
}

void OnSignatureHelp(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  const SignatureAt signature = SignatureHelpAt(server.service, path, OffsetNamed(server, path, params));
  if (!signature.found) {
    Reply(server, id, nullptr);
    return;
  }
  // The client finds a parameter by searching for its label in this one, so both must spell it
  // alike. A macro MOVE with the parameters SRC and DST gives "MOVE SRC, DST".
  std::string label = signature.macro;
  json parameters = json::array();
  for (size_t i = 0; i < signature.parameters.size(); ++i) {
    label += i == 0 ? " " : ", ";
    parameters.push_back({{"label", signature.parameters[i]}});
    label += signature.parameters[i];
  }
  Reply(server, id, {{"signatures", {{{"label", label}, {"parameters", parameters}}}},
                     {"activeSignature", 0},
                     {"activeParameter", signature.activeParameter}});
}

void OnFoldingRange(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  json ranges = json::array();
  for (const LineSpan& span : FoldingBlocksOf(server.service, path)) {
    ranges.push_back({{"startLine", span.firstLine - 1}, {"endLine", span.lastLine - 1}});
  }
  Reply(server, id, ranges);
}

// The lines of branches not taken, each one token of the type "comment" over the whole line.
void OnSemanticTokens(LspServer& server, const json& id, const json& params) {
  AssembleIfOwed(server);
  const std::string path = PathNamed(server, params);
  const std::string* text = TextOfFile(server.service, path);
  json data = json::array();
  int64_t previous = 0;
  for (const LineSpan& span : UntakenLinesOf(server.service, path)) {
    for (int64_t line = span.firstLine; text != nullptr && line <= span.lastLine; ++line) {
      const TextPosition start = PositionInLine(*text, line, 0);
      // A byte count beyond any real line asks for the end of the line; half the maximum leaves
      // room to add an offset without overflow.
      const TextPosition end = PositionInLine(*text, line, INT64_MAX / 2);
      // An empty line gets no token, and previous stays as it is, so the next distance still
      // counts from the last token sent.
      if (end.character == 0) continue;
      // Five numbers make a token: line distance, start character, length, type and modifiers. The
      // start is 0 as each token begins its line, and type 0 is "comment" in the legend of
      // Capabilities.
      data.push_back(start.line - previous);
      data.push_back(0);
      data.push_back(end.character);
      data.push_back(0);
      data.push_back(0);
      previous = start.line;
    }
  }
  Reply(server, id, {{"data", data}});
}

// Stands for messages that need no action. A cancel comes too late to matter, since HandleMessage
// finishes one request before it takes the next.
void Ignore(LspServer&, const json&, const json&) {}

struct MethodRow {
  std::string_view name;
  Handler handler;
  bool beforeInitialize;   // may come before initialize (initialize and exit)
};

// A new method needs a row here, and one the client must be told of an entry in Capabilities as
// well. The two "$/" rows are also marked as allowed before initialize, where being ignored does
// no harm.
constexpr MethodRow kMethods[] = {
    {"initialize", OnInitialize, true},
    {"initialized", Ignore, false},
    {"shutdown", OnShutdown, false},
    {"exit", OnExit, true},
    {"textDocument/didOpen", OnDidOpen, false},
    {"textDocument/didChange", OnDidChange, false},
    {"textDocument/didClose", OnDidClose, false},
    {"textDocument/didSave", Ignore, false},
    {"workspace/didChangeConfiguration", OnDidChangeConfiguration, false},
    {"textDocument/definition", OnDefinition, false},
    {"textDocument/references", OnReferences, false},
    {"textDocument/documentHighlight", OnDocumentHighlight, false},
    {"textDocument/hover", OnHover, false},
    {"textDocument/documentSymbol", OnDocumentSymbol, false},
    {"workspace/symbol", OnWorkspaceSymbol, false},
    {"textDocument/prepareRename", OnPrepareRename, false},
    {"textDocument/rename", OnRename, false},
    {"textDocument/completion", OnCompletion, false},
    {"textDocument/signatureHelp", OnSignatureHelp, false},
    {"textDocument/foldingRange", OnFoldingRange, false},
    {"textDocument/semanticTokens/full", OnSemanticTokens, false},
    {"$/cancelRequest", Ignore, true},
    {"$/setTrace", Ignore, true},
};

// Compares the whole name, case included. Null means the method is unknown, which HandleMessage
// answers itself.
const MethodRow* FindMethod(std::string_view name) {
  for (const MethodRow& row : kMethods) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

// To be called once before the first message. The backend is kept by address, so it must outlive
// the server; the options are kept as the base that TakeSettings starts from each time.
void StartServer(LspServer& server, const Options& options, const CpuBackend& backend,
                 ArgumentReader readArguments) {
  server.startOptions = options;
  server.readArguments = readArguments;
  server.service.backend = &backend;
  ChangeBaseOptions(server.service, options);
}

void HandleMessage(LspServer& server, std::string_view body) {
  // With exceptions turned off, bad input gives a discarded value instead of a throw. An array of
  // messages is valid JSON but is refused like bad input.
  const json message = json::parse(body, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    Note(server, "a message that is not a JSON object answered with a parse error");
    Fail(server, nullptr, kParseError, "the message is not a JSON object");
    return;
  }
  // The presence of an id separates a request, which must be answered, from a notification, which
  // must not be. Each refusal below therefore tests it before calling Fail.
  const bool isRequest = message.contains("id");
  const json id = isRequest ? message["id"] : json();
  if (!message.contains("method") || !message["method"].is_string()) {
    // A message with an id but no method can also be the client's response to a request; its
    // "result" or "error" shows that, and it is dropped without an answer.
    if (isRequest && !message.contains("result") && !message.contains("error")) {
      Fail(server, id, kInvalidRequest, "a request without a method");
    }
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const json params = message.contains("params") ? message["params"] : json::object();
  const MethodRow* row = FindMethod(method);
  // Tested before the unknown-method check, so after a shutdown each request but exit gets the
  // same error, whether its method is known or not.
  if (server.shutdownRequested && method != "exit") {
    if (isRequest) Fail(server, id, kInvalidRequest, "the server is shut down");
    return;
  }
  if (row == nullptr) {
    if (isRequest) Fail(server, id, kMethodNotFound, "unknown method " + method);
    return;
  }
  // An early hover request gets the -32002 error, while an early didOpen is dropped without a
  // word.
  if (!server.initialized && !row->beforeInitialize) {
    if (isRequest) Fail(server, id, kServerNotInitialized, "initialize comes first");
    return;
  }
  // The library reports a field of the wrong type by an exception: the request then fails.
  try {
    // Handlers queue their reply as the last step, so one that throws while reading its parameters
    // has not answered yet and the error below is the single answer to that id. State changed
    // before the throw stays changed.
    row->handler(server, id, params);
  } catch (const json::exception& fault) {
    Note(server, method + ": " + fault.what());
    if (isRequest) Fail(server, id, kInvalidParams, fault.what());
  }
}

// For the caller to use when no message is waiting: it brings diagnostics up to date after edits
// without a request having to ask.
void RunPending(LspServer& server) {
  if (WorkPending(server)) AssembleIfOwed(server);
}

bool WorkPending(const LspServer& server) {
  // Holds assembly back until the client has sent initialize, and stops it after shutdown.
  return server.initialized && !server.shutdownRequested && AssemblyOwed(server.service);
}

// The protocol asks for status 0 when shutdown came before exit and 1 otherwise, so an exit
// without a shutdown, or input that ends without an exit, counts as a failure.
int ExitStatus(const LspServer& server) { return server.shutdownRequested && server.exitRequested ? 0 : 1; }
