#include "service/LanguageService.h"

#include <algorithm>
#include <set>

#include "core/engine/AssemblyRun.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"
#include "core/state/SymbolRecord.h"
#include "core/state/Token.h"
#include "platform/FileOverlay.h"
#include "platform/HostFile.h"
#include "service/HoverText.h"

namespace {

std::vector<const std::pair<const std::string, ServiceDocument>*> DocumentsInOpenOrder(
    const ServiceState& service) {
  std::vector<const std::pair<const std::string, ServiceDocument>*> order;
  for (const auto& entry : service.documents) order.push_back(&entry);
  std::sort(order.begin(), order.end(),
            [](auto* a, auto* b) { return a->second.openOrder < b->second.openOrder; });
  return order;
}

int64_t FileIndexIn(const AssemblyResult& result, std::string_view path) {
  for (size_t i = 0; i < result.files.size(); ++i) {
    if (result.files[i] == path) return static_cast<int64_t>(i);
  }
  return -1;
}

// The result a file is checked through: the first main source, in the order they were opened,
// whose assembly read it.
const AssemblyResult* ResultFor(const ServiceState& service, std::string_view path, int64_t& file) {
  for (auto* entry : DocumentsInOpenOrder(service)) {
    auto found = service.results.find(entry->first);
    if (found == service.results.end()) continue;
    file = FileIndexIn(found->second, path);
    if (file >= 0) return &found->second;
  }
  for (const auto& [main, result] : service.results) {
    file = FileIndexIn(result, path);
    if (file >= 0) return &result;
  }
  return nullptr;
}

std::string TrimmedName(const char name[8]) {
  std::string text(name, 8);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The text of an occurrence in the snapshot its assembly read, "" where that is gone.
std::string WrittenAt(const AssemblyResult& result, const Occurrence& occurrence) {
  if (occurrence.file >= result.files.size()) return "";
  auto text = result.texts.find(result.files[occurrence.file]);
  if (text == result.texts.end() || !text->second ||
      occurrence.offset + occurrence.length > static_cast<int64_t>(text->second->size())) {
    return "";
  }
  return text->second->substr(static_cast<size_t>(occurrence.offset), occurrence.length);
}

// A symbol as its definition writes it (its name where that is gone or it has none): read
// from the snapshot when an answer shows it, since reading every definition's text at each
// change would cost a long source a cache miss per symbol.
std::string WrittenName(const AssemblyResult& result, const ServiceSymbol& symbol) {
  std::string written;
  if (symbol.definition >= 0 && static_cast<size_t>(symbol.definition) < result.occurrences.size()) {
    written = WrittenAt(result, result.occurrences[static_cast<size_t>(symbol.definition)]);
  }
  return written.empty() ? symbol.name : written;
}

SymbolKind KindOfRole(OccurrenceRole role) {
  switch (role) {
    case OccurrenceRole::Address: return SymbolKind::Label;
    case OccurrenceRole::Equate: return SymbolKind::Equate;
    case OccurrenceRole::Set: return SymbolKind::Set;
    case OccurrenceRole::Macro: return SymbolKind::Macro;
    case OccurrenceRole::Use: break;
  }
  return SymbolKind::Undefined;
}

// A symbol entry for `index`, in a node of the last result's where one is left: a long source's
// tens of thousands of symbols are then no allocations and no fresh pages on each change.
ServiceSymbol& AddSymbol(SymbolMap& symbols, SymbolMap& spare, uint32_t index) {
  if (spare.empty()) return symbols[index];
  auto node = spare.extract(spare.begin());
  node.key() = index;
  node.mapped() = ServiceSymbol{};
  return symbols.insert(std::move(node)).position->second;
}

// Everything the answers need, taken from the run state before it goes.
AssemblyResult CopyResult(AssemblyState& state, const FileOverlay& overlay, RunRecords& records,
                          std::string_view mainPath, SymbolMap spareSymbols = {}) {
  AssemblyResult result;
  result.mainPath.assign(mainPath);
  for (const SourceFileEntry& entry : state.sourceFiles) result.files.push_back(ServicePath(entry.path));
  for (const auto& [path, held] : overlay.buffers) result.texts[path] = held.text;
  for (const auto& [path, held] : overlay.diskCopies) result.texts[path] = held.text;
  result.diagnostics = std::move(records.diagnostics);
  for (DiagnosticRecord& record : result.diagnostics) record.path = ServicePath(record.path);
  result.occurrences = std::move(records.occurrences);
  result.fileReferences = std::move(records.fileReferences);
  result.blocks = std::move(records.blocks);
  result.untakenLines = std::move(records.untakenLines);
  result.repeats = std::move(records.repeats);
  result.outOfMemory = state.outOfMemory;
  // Each record named, with its first definition, found in one pass over an array by pool
  // index: a long source names its thousands of symbols millions of times, and a map visited
  // at every name would cost more than the assembly's own symbol table.
  constexpr int64_t kNotNamed = -2, kNoDefinition = -1;
  std::vector<int64_t> definitionOf(state.symbolPool.count, kNotNamed);
  size_t named = 0;
  for (size_t i = 0; i < result.occurrences.size(); ++i) {
    const Occurrence& occurrence = result.occurrences[i];
    if (occurrence.poolIndex >= definitionOf.size()) continue;
    int64_t& definition = definitionOf[occurrence.poolIndex];
    if (definition == kNotNamed) {
      definition = kNoDefinition;
      ++named;
    }
    if (occurrence.role != OccurrenceRole::Use && definition == kNoDefinition) {
      definition = static_cast<int64_t>(i);
    }
  }
  result.symbols.reserve(named);
  for (uint32_t index = 0; index < definitionOf.size(); ++index) {
    if (definitionOf[index] == kNotNamed) continue;
    const SymbolRecord* record = SymbolAtIndex(state, index);
    ServiceSymbol& symbol = AddSymbol(result.symbols, spareSymbols, index);
    symbol.name = SymbolFullName(state, *record);   // a local by SCOPE@NAME
    if (const LocalSymbol* local = LocalOf(state, *record)) {
      symbol.local = true;
      symbol.scope = local->scope;
      symbol.localName = TrimmedName(local->name);
    }
    symbol.valueKnown = record->valueKnown && record->defined;
    symbol.value = record->value;
    if (record->kind == TokenKind::MacroName) {
      symbol.kind = SymbolKind::Macro;
      if (record->value < state.macros.definitions.size()) {
        for (const MacroName& name : state.macros.definitions[record->value].parameters) {
          symbol.parameters.push_back(TrimmedName(name.text));
        }
      }
    }
    if (definitionOf[index] >= 0) {
      const Occurrence& occurrence = result.occurrences[static_cast<size_t>(definitionOf[index])];
      symbol.definition = definitionOf[index];
      if (symbol.kind != SymbolKind::Macro) symbol.kind = KindOfRole(occurrence.role);
    }
  }
  return result;
}

// The labels' sums of a timed run of `result`'s snapshot, where that run agrees with the
// result on the label's pool index and name. Both runs read the same bytes, so they agree
// unless something outside the snapshot (a file neither could open then) changed; a sum it
// cannot vouch for is left out rather than shown wrong.
void TakeLabelSums(AssemblyState& state, const AssemblyResult& result, HoverDetail& detail) {
  for (const LabelTime& label : state.timing.labels) {
    auto found = result.symbols.find(label.poolIndex);
    const SymbolRecord* record = SymbolAtIndex(state, label.poolIndex);
    if (found == result.symbols.end() || record == nullptr || SymbolFullName(state, *record) != found->second.name) {
      continue;
    }
    detail.labels[label.poolIndex] = {label.taken, label.notTaken};
  }
}

// The result's hover detail, made at the first call by assembling its snapshot again with
// the statements recorded and the user's cycle table (the plain one when none was chosen):
// every buffer and disk copy it read, so that a file changed on disk since is read as the
// result read it.
const HoverDetail& DetailFor(AssemblyResult& result, const CpuBackend& backend) {
  HoverDetail& detail = result.detail;
  if (detail.made) return detail;
  detail.made = true;
  FileOverlay overlay;
  for (const auto& [path, text] : result.texts) overlay.buffers[path] = {text, 0};
  Options options = result.options;
  if (options.cycleTable == CycleTable::None) options.cycleTable = CycleTable::Plain;
  // The same bytes make as many records: room for them at once spares the arrays' regrowth.
  RunRecords records;
  records.occurrences.reserve(result.occurrences.size());
  std::unique_ptr<AssemblyState> state =
      RunAssemblyInMemory(options, backend, overlay, result.mainPath, records);
  if (state == nullptr) return detail;
  detail.statements = std::move(records.statements);
  detail.statementBytes = std::move(records.statementBytes);
  TakeLabelSums(*state, result, detail);
  return detail;
}

// The buffers of a main's last result, emptied, for its next assembly: memory already touched
// spares a million-line source thousands of page faults on each change. The last result is
// replaced by the new one in any case.
template <typename T>
void TakeBuffer(std::vector<T>& into, std::vector<T>& from) {
  const size_t room = from.size() + from.size() / 16;
  from.clear();
  into.swap(from);
  into.reserve(room);
}

AssemblyResult AssembleMain(ServiceState& service, const std::string& mainPath) {
  FileOverlay overlay;
  overlay.spareSpills = std::move(service.spareSpills);
  for (const auto& [path, document] : service.documents) {
    overlay.buffers[path] = {document.text, document.version};
  }
  // No statement recorded, no instruction timed: a hover that shows them has them assembled
  // apart (with the user's cycle table, which changes nothing else).
  Options options = service.baseOptions;
  options.cycleTable = CycleTable::None;
  RunRecords records;
  records.keepsStatements = false;
  // A change seldom moves the counts far: the last assembly's arrays, with room to grow,
  // spare the new ones their copies and their first touches.
  auto last = service.results.find(mainPath);
  if (last != service.results.end()) {
    TakeBuffer(records.occurrences, last->second.occurrences);
  }
  std::unique_ptr<AssemblyState> state =
      RunAssemblyInMemory(options, *service.backend, overlay, mainPath, records);
  if (state == nullptr) {
    AssemblyResult result;
    result.mainPath = mainPath;
    result.options = service.baseOptions;
    return result;
  }
  SymbolMap spareSymbols;
  if (last != service.results.end()) spareSymbols.swap(last->second.symbols);
  AssemblyResult result = CopyResult(*state, overlay, records, mainPath, std::move(spareSymbols));
  result.options = service.baseOptions;
  state.reset();
  service.spareSpills = std::move(overlay.spills);
  return result;
}

// An open document is checked through another open one whose assembly reads it, unless that
// one is read by it too and was opened later (two buffers that include each other).
bool IncludedByAnother(const ServiceState& service, const std::string& path) {
  const ServiceDocument& document = service.documents.at(path);
  for (const auto& [main, result] : service.results) {
    if (main == path || FileIndexIn(result, path) < 0) continue;
    auto other = service.documents.find(main);
    if (other == service.documents.end()) continue;
    auto own = service.results.find(path);
    const bool mutual = own != service.results.end() && FileIndexIn(own->second, main) >= 0;
    if (!mutual || other->second.openOrder < document.openOrder) return true;
  }
  return false;
}

// The editor line that holds `offset`, from 1, and its bytes, its line end excluded: lines end
// at line feeds, or at carriage returns in a text with no line feed, as the editor forms count
// them.
struct EditorLineSpan {
  int64_t line = 1;
  int64_t start = 0, end = 0;
};
EditorLineSpan EditorLineAround(const std::string& text, int64_t offset) {
  const char ends = text.find('\n') != std::string::npos ? '\n' : '\r';
  const size_t at = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(offset, 0), static_cast<int64_t>(text.size())));
  const size_t before = at == 0 ? std::string::npos : text.rfind(ends, at - 1);
  const size_t after = text.find(ends, at);
  return {1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), ends),
          before == std::string::npos ? 0 : static_cast<int64_t>(before + 1),
          after == std::string::npos ? static_cast<int64_t>(text.size()) : static_cast<int64_t>(after)};
}

// The buffer of a replaced text that nothing reads any more is kept, emptied, for the next
// change to be made in: a long buffer is then not allocated, faulted in and returned to the
// system on every keystroke. Document texts are made as non-const strings behind their
// pointers to const, so the one left here may be taken back.
void RecycleRetiredTexts(ServiceState& service) {
  for (std::shared_ptr<const std::string>& text : service.retiredTexts) {
    if (text.use_count() == 1 && service.spareText.capacity() < text->capacity()) {
      service.spareText = std::move(const_cast<std::string&>(*text));
    }
  }
  service.retiredTexts.clear();
}

const ServiceSymbol* SymbolOf(const SymbolAt& at) {
  if (at.result == nullptr) return nullptr;
  auto found = at.result->symbols.find(at.poolIndex);
  return found == at.result->symbols.end() ? nullptr : &found->second;
}

}  // namespace

std::string ServicePath(std::string_view hostPath) { return NormalHostPath(hostPath); }

std::string TakeSpareText(ServiceState& service) {
  std::string text = std::move(service.spareText);
  service.spareText = std::string();
  text.clear();
  return text;
}

void OpenDocument(ServiceState& service, std::string_view path, std::string text, long long version) {
  ServiceDocument& document = service.documents[ServicePath(path)];
  document.text = std::make_shared<std::string>(std::move(text));
  document.version = version;
  document.openOrder = ++service.nextOpenOrder;
  ++service.generation;
}

bool ChangeDocument(ServiceState& service, std::string_view path, std::string text, long long version) {
  auto found = service.documents.find(ServicePath(path));
  if (found == service.documents.end()) return false;
  // The text it replaces is read by the last results until the next assembly replaces them.
  service.retiredTexts.push_back(std::move(found->second.text));
  found->second.text = std::make_shared<std::string>(std::move(text));
  found->second.version = version;
  ++service.generation;
  return true;
}

void CloseDocument(ServiceState& service, std::string_view path) {
  const std::string key = ServicePath(path);
  service.documents.erase(key);
  service.results.erase(key);
  ++service.generation;
}

void ChangeBaseOptions(ServiceState& service, const Options& options) {
  service.baseOptions = options;
  // Folders given relative to where the server started: a file found there is then named by
  // the same absolute path as the editor's buffer of it and its address.
  for (std::string& folder : service.baseOptions.includeFolders) folder = AbsoluteHostPath(folder);
  ++service.generation;
}

const ServiceDocument* FindDocument(const ServiceState& service, std::string_view path) {
  auto found = service.documents.find(ServicePath(path));
  return found == service.documents.end() ? nullptr : &found->second;
}

bool AssemblyOwed(const ServiceState& service) {
  return service.assembledGeneration != service.generation;
}

std::vector<FileDiagnostics> AssembleOpenDocuments(ServiceState& service) {
  // The mains of the last assembly that are still mains, then every other open document; a
  // document another main reads is then dropped as a main.
  std::vector<std::string> mains;
  for (auto* entry : DocumentsInOpenOrder(service)) {
    if (!IncludedByAnother(service, entry->first)) mains.push_back(entry->first);
  }
  std::map<std::string, AssemblyResult> results;
  for (const std::string& main : mains) {
    results[main] = AssembleMain(service, main);
    results[main].generation = service.generation;
    if (results[main].outOfMemory) {
      service.notes.push_back("out of memory for the symbol table: the assembly of " + main +
                              " ended early");
    }
  }
  service.results = std::move(results);
  RecycleRetiredTexts(service);
  for (const std::string& main : mains) {
    if (service.results.count(main) != 0 && IncludedByAnother(service, main)) service.results.erase(main);
  }
  service.assembledGeneration = service.generation;

  std::map<std::string, FileDiagnostics> byFile;
  std::set<std::string> covered;
  for (auto* entry : DocumentsInOpenOrder(service)) {
    auto found = service.results.find(entry->first);
    if (found == service.results.end()) continue;
    const AssemblyResult& result = found->second;
    std::set<std::string> taken;
    for (const std::string& file : result.files) {
      if (covered.insert(file).second) taken.insert(file);
    }
    taken.insert(result.mainPath);
    for (const DiagnosticRecord& record : result.diagnostics) {
      if (taken.count(record.path) == 0) continue;
      FileDiagnostics& list = byFile[record.path];
      list.path = record.path;
      list.diagnostics.push_back(&record);
    }
  }
  std::vector<std::string> nowWith;
  for (const auto& [path, list] : byFile) nowWith.push_back(path);
  for (const std::string& before : service.filesWithDiagnostics) {
    if (byFile.count(before) == 0) byFile[before].path = before;
  }
  service.filesWithDiagnostics = std::move(nowWith);
  std::vector<FileDiagnostics> lists;
  for (auto& [path, list] : byFile) {
    if (const ServiceDocument* document = FindDocument(service, path)) {
      list.open = true;
      list.version = document->version;
    }
    lists.push_back(std::move(list));
  }
  return lists;
}

const std::string* TextOfFile(const ServiceState& service, std::string_view path) {
  const std::string key = ServicePath(path);
  int64_t file = -1;
  if (const AssemblyResult* result = ResultFor(service, key, file)) {
    auto text = result->texts.find(key);
    if (text != result->texts.end() && text->second) return text->second.get();
  }
  const ServiceDocument* document = FindDocument(service, key);
  return document == nullptr ? nullptr : document->text.get();
}

SymbolAt FindSymbolAt(const ServiceState& service, std::string_view path, int64_t offset) {
  SymbolAt at;
  int64_t file = -1;
  const AssemblyResult* result = ResultFor(service, ServicePath(path), file);
  if (result == nullptr) return at;
  // The caret may stand just after the name, as after typing it.
  for (const Occurrence& occurrence : result->occurrences) {
    if (occurrence.file != file || offset < occurrence.offset ||
        offset > occurrence.offset + occurrence.length) {
      continue;
    }
    at.result = result;
    at.poolIndex = occurrence.poolIndex;
    at.occurrence = &occurrence;
    if (offset < occurrence.offset + occurrence.length) break;
  }
  return at;
}

ServiceLocation LocationOf(const AssemblyResult& result, const Occurrence& occurrence) {
  return {result.files[occurrence.file], occurrence.offset, occurrence.length};
}

std::vector<ServiceLocation> DefinitionAt(const ServiceState& service, std::string_view path, int64_t offset) {
  int64_t file = -1;
  if (const AssemblyResult* result = ResultFor(service, ServicePath(path), file)) {
    // The quoted name of an .INCLUDE or .INCBIN leads to the file it opened.
    for (const FileReference& named : result->fileReferences) {
      if (named.file == file && offset >= named.offset && offset <= named.offset + named.length &&
          named.target < result->files.size()) {
        return {{result->files[named.target], 0, 0}};
      }
    }
  }
  const SymbolAt at = FindSymbolAt(service, path, offset);
  const ServiceSymbol* symbol = SymbolOf(at);
  if (symbol == nullptr || symbol->definition < 0) return {};
  return {LocationOf(*at.result, at.result->occurrences[static_cast<size_t>(symbol->definition)])};
}

std::vector<ServiceLocation> ReferencesAt(const ServiceState& service, std::string_view path,
                                          int64_t offset, bool withDefinition) {
  const SymbolAt at = FindSymbolAt(service, path, offset);
  if (at.result == nullptr) return {};
  std::vector<ServiceLocation> found;
  for (const Occurrence& occurrence : at.result->occurrences) {
    if (occurrence.poolIndex != at.poolIndex) continue;
    if (!withDefinition && occurrence.role != OccurrenceRole::Use) continue;
    found.push_back(LocationOf(*at.result, occurrence));
  }
  return found;
}

std::string HoverAt(ServiceState& service, std::string_view path, int64_t offset) {
  const SymbolAt at = FindSymbolAt(service, path, offset);
  // The result the position is read through, writable for the times it keeps.
  auto owned = [&service](const AssemblyResult* result) -> AssemblyResult& {
    return service.results.find(result->mainPath)->second;
  };
  if (const ServiceSymbol* symbol = SymbolOf(at)) {
    HoverFacts facts;
    facts.symbol = symbol;
    facts.written = WrittenName(*at.result, *symbol);
    if (symbol->definition >= 0) {
      facts.definedAt = LocationOf(*at.result, at.result->occurrences[static_cast<size_t>(symbol->definition)]);
      auto text = at.result->texts.find(facts.definedAt.path);
      if (text != at.result->texts.end()) facts.definedText = text->second.get();
    }
    if (symbol->kind == SymbolKind::Label) {
      const HoverDetail& detail = DetailFor(owned(at.result), *service.backend);
      auto found = detail.labels.find(at.poolIndex);
      if (found != detail.labels.end()) facts.labelTime = &found->second;
    }
    return HoverText(facts);
  }
  // Elsewhere on a statement: its address and bytes.
  int64_t file = -1;
  const AssemblyResult* result = ResultFor(service, ServicePath(path), file);
  const std::string* text = TextOfFile(service, path);
  if (result == nullptr || text == nullptr) return "";
  const int64_t end = std::min<int64_t>(std::max<int64_t>(offset, 0), static_cast<int64_t>(text->size()));
  // The hovered editor line: a .REPT line and a line of an expansion (at its use) are placed
  // by it, a statement of the file by the bytes it starts in.
  const EditorLineSpan span = EditorLineAround(*text, end);
  const int64_t line = span.line;
  for (const RepeatRecord& repeat : result->repeats) {
    if (repeat.file == file && repeat.line == line) {
      HoverFacts facts;
      facts.repetition = &repeat;
      return HoverText(facts);
    }
  }
  auto onLine = [&](const StatementRecord& statement) {
    if (statement.file != file) return false;
    return statement.lineStart < 0 ? statement.line == line
                                   : statement.lineStart >= span.start && statement.lineStart <= span.end;
  };
  const HoverDetail& detail = DetailFor(owned(result), *service.backend);
  const std::vector<StatementRecord>& statements = detail.statements;
  for (size_t i = 0; i < statements.size(); ++i) {
    if (!onLine(statements[i])) continue;
    // The statements of one editor line are shown as one, their bytes side by side.
    StatementRecord shown = statements[i];
    for (size_t part = i + 1; part < statements.size() && onLine(statements[part]); ++part) {
      shown.byteCount += statements[part].byteCount;
      shown.taken += statements[part].taken;
      shown.notTaken += statements[part].notTaken;
    }
    const TimePair time{shown.taken, shown.notTaken};
    HoverFacts facts;
    facts.statement = &shown;
    facts.statementBytes = detail.statementBytes.data() + shown.firstByte;
    facts.statementTime = &time;
    return HoverText(facts);
  }
  return "";
}

std::vector<DocumentSymbolEntry> SymbolsOfFile(const ServiceState& service, std::string_view path) {
  std::vector<DocumentSymbolEntry> entries;
  const std::string key = ServicePath(path);
  int64_t file = -1;
  const AssemblyResult* result = ResultFor(service, key, file);
  if (result == nullptr) return entries;
  for (const auto& [index, symbol] : result->symbols) {
    if (symbol.definition < 0) continue;
    const Occurrence& defined = result->occurrences[static_cast<size_t>(symbol.definition)];
    if (defined.file != file) continue;
    entries.push_back({WrittenName(*result, symbol), symbol.kind, LocationOf(*result, defined), ValueDetail(symbol)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.location.offset < b.location.offset; });
  return entries;
}

std::vector<DocumentSymbolEntry> SymbolsMatching(const ServiceState& service, std::string_view query) {
  std::string wanted(query);
  for (char& ch : wanted) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  std::vector<DocumentSymbolEntry> entries;
  std::set<std::pair<std::string, int64_t>> seen;
  for (const auto& [main, result] : service.results) {
    for (const auto& [index, symbol] : result.symbols) {
      if (symbol.definition < 0 || symbol.name.find(wanted) == std::string::npos) continue;
      const ServiceLocation at = LocationOf(result, result.occurrences[static_cast<size_t>(symbol.definition)]);
      if (!seen.insert({at.path, at.offset}).second) continue;
      entries.push_back({WrittenName(result, symbol), symbol.kind, at, ValueDetail(symbol)});
    }
  }
  return entries;
}

namespace {

// The 8 characters of a name as the symbol table keys it.
std::string NameKey(std::string_view name) {
  std::string key(8, ' ');
  for (size_t i = 0; i < name.size() && i < 8; ++i) {
    const char ch = name[i];
    key[i] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  return key;
}

std::string SeedName(const SeedEntry& row) {
  std::string name(row.name, 8);
  const size_t end = name.find_first_of(name[0] == '.' ? " " : " .");
  return name.substr(0, end);
}

bool IsOperandKind(const CpuBackend& backend, uint8_t kind) {
  for (const auto& range : backend.operandKinds) {
    if (kind >= TokenKind::FirstCpuKind && kind >= range[0] && kind <= range[1]) return true;
  }
  return false;
}

// The seeded row a written name is, or nullptr.
const SeedEntry* ReservedRow(const ServiceState& service, std::string_view name) {
  const std::string key = NameKey(name);
  const CpuBackend& backend = *service.backend;
  for (int i = 0; i < backend.seedCount; ++i) {
    const SeedEntry& row = backend.seedTable[i];
    if (row.machineLevel > service.baseOptions.maxMachineLevel) continue;
    const std::string seeded = SeedName(row);
    if (!seeded.empty() && NameKey(seeded) == key) return &row;
  }
  return nullptr;
}

// The word of a name's characters around `offset`, as [start, end).
std::pair<int64_t, int64_t> WordAround(const std::string& text, int64_t offset) {
  int64_t start = std::min<int64_t>(std::max<int64_t>(offset, 0), static_cast<int64_t>(text.size()));
  int64_t end = start;
  while (start > 0 && IsNameChar(static_cast<uint8_t>(text[static_cast<size_t>(start - 1)]))) --start;
  while (end < static_cast<int64_t>(text.size()) && IsNameChar(static_cast<uint8_t>(text[static_cast<size_t>(end)]))) ++end;
  return {start, end};
}

// The line around `offset`: where it starts, and the text up to the offset.
std::string_view LineBefore(const std::string& text, int64_t offset) {
  const size_t end = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(offset, 0), static_cast<int64_t>(text.size())));
  const size_t start = text.find_last_of("\r\n", end == 0 ? std::string::npos : end - 1);
  const size_t from = start == std::string::npos || end == 0 ? 0 : start + 1;
  return std::string_view(text).substr(from, end - from);
}

// Where in its line a position stands: in the label, the operation word (with the word
// written so far) or the operands, or in the comment.
enum class LineField { Label, Operation, Operands, Comment };
struct LinePlace {
  LineField field = LineField::Label;
  std::string operation;      // the operation word, when the position is past it
  std::string_view operands;  // what is written of the operands before the position
};

LinePlace PlaceInLine(std::string_view line) {
  LinePlace place;
  bool quoted = false;
  char quote = 0;
  for (char ch : line) {
    if (quoted) {
      quoted = ch != quote;
    } else if (ch == '\'' || ch == '"') {
      quoted = true;
      quote = ch;
    } else if (ch == ';') {
      place.field = LineField::Comment;
      return place;
    }
  }
  size_t at = 0;
  // A label: the first word when it starts the line or ends with a colon.
  const bool startsWithName = !line.empty() && IsNameStart(static_cast<uint8_t>(line[0]));
  if (startsWithName) {
    while (at < line.size() && IsNameChar(static_cast<uint8_t>(line[at]))) ++at;
    if (at == line.size()) return place;
    if (line[at] == ':') ++at;
  }
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  const size_t wordStart = at;
  while (at < line.size() && IsNameChar(static_cast<uint8_t>(line[at]))) ++at;
  if (at == line.size()) {
    place.field = LineField::Operation;
    return place;
  }
  place.field = LineField::Operands;
  place.operation = std::string(line.substr(wordStart, at - wordStart));
  place.operands = line.substr(at);
  return place;
}

const ServiceSymbol* MacroNamed(const AssemblyResult& result, std::string_view name) {
  const std::string key = NameKey(name);
  for (const auto& [index, symbol] : result.symbols) {
    if (symbol.kind == SymbolKind::Macro && NameKey(symbol.name) == key) return &symbol;
  }
  return nullptr;
}

}  // namespace

namespace {

// What a rename at a position changes: the symbol, and the part of the occurrence there that
// is its name. A local's name is the part after its @; on the scope part of SCOPE@NAME the
// position names the scope's label.
struct RenameTarget {
  uint32_t poolIndex = 0;
  const ServiceSymbol* symbol = nullptr;
  ServiceLocation name;
};

const ServiceSymbol* SymbolOfIndex(const AssemblyResult& result, uint32_t poolIndex) {
  auto found = result.symbols.find(poolIndex);
  return found == result.symbols.end() ? nullptr : &found->second;
}

// Where the @ of a local's occurrence stands: 0 in @NAME, after the scope in SCOPE@NAME;
// npos for any other symbol's.
size_t LocalMarkOf(const AssemblyResult& result, const Occurrence& occurrence) {
  const ServiceSymbol* symbol = SymbolOfIndex(result, occurrence.poolIndex);
  if (symbol == nullptr || !symbol->local) return std::string::npos;
  return WrittenAt(result, occurrence).find(kLocalMark);
}

RenameTarget TargetOf(const SymbolAt& at, int64_t offset) {
  RenameTarget target{at.poolIndex, SymbolOfIndex(*at.result, at.poolIndex), LocationOf(*at.result, *at.occurrence)};
  const size_t mark = LocalMarkOf(*at.result, *at.occurrence);
  if (mark == std::string::npos) return target;
  // The caret just after the scope's name stands on it, as after any name.
  if (mark > 0 && offset <= at.occurrence->offset + static_cast<int64_t>(mark)) {
    target.poolIndex = target.symbol->scope;
    target.symbol = SymbolOfIndex(*at.result, target.poolIndex);
    target.name.length = static_cast<uint32_t>(mark);
    return target;
  }
  target.name.offset += static_cast<int64_t>(mark) + 1;
  target.name.length -= static_cast<uint32_t>(mark) + 1;
  return target;
}

std::string NameCharactersProblem(std::string_view name) {
  if (name.empty() || !IsNameStart(static_cast<uint8_t>(name[0]))) return "a name begins with a letter, '.' or '_'";
  for (char ch : name) {
    if (!IsNameChar(static_cast<uint8_t>(ch))) return "a name holds letters, digits, '.' and '_' only";
  }
  return "";
}

}  // namespace

RenameOutcome PrepareRename(const ServiceState& service, std::string_view path, int64_t offset) {
  RenameOutcome outcome;
  const SymbolAt at = FindSymbolAt(service, path, offset);
  const std::string* text = TextOfFile(service, path);
  if (at.result == nullptr || text == nullptr) {
    outcome.refused = true;
    if (text != nullptr) {
      const auto [start, end] = WordAround(*text, offset);
      const std::string word = text->substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
      if (const SeedEntry* row = ReservedRow(service, word)) {
        const bool directive = row->name[0] == '.';
        outcome.message = word + (directive ? " is a directive" : IsOperandKind(*service.backend, row->kind) ? " is a register" : " is a reserved word") +
                          " and cannot be renamed";
        return outcome;
      }
    }
    outcome.message = "no symbol of the assembly here";
    return outcome;
  }
  outcome.name = TargetOf(at, offset).name;
  outcome.placeholder = text->substr(static_cast<size_t>(outcome.name.offset), outcome.name.length);
  return outcome;
}

RenameOutcome RenameAt(const ServiceState& service, std::string_view path, int64_t offset,
                       std::string_view newName) {
  RenameOutcome outcome = PrepareRename(service, path, offset);
  if (outcome.refused) return outcome;
  const SymbolAt at = FindSymbolAt(service, path, offset);
  const AssemblyResult& result = *at.result;
  const RenameTarget target = TargetOf(at, offset);
  const bool local = target.symbol != nullptr && target.symbol->local;
  // A local's new name may be given with its @ or without.
  std::string_view wanted = newName;
  if (local && !wanted.empty() && wanted[0] == kLocalMark) wanted.remove_prefix(1);
  const std::string shown = local ? std::string(1, kLocalMark) + std::string(wanted) : std::string(wanted);
  std::string problem = NameCharactersProblem(wanted);
  // A local's name is read after its @, never as a reserved word.
  if (problem.empty() && !local && ReservedRow(service, wanted) != nullptr) problem = shown + " is a reserved word";
  if (!problem.empty()) {
    outcome.refused = true;
    outcome.message = problem;
    return outcome;
  }
  const std::string key = NameKey(wanted);
  for (const auto& [index, symbol] : result.symbols) {
    if (index == target.poolIndex || symbol.local != local || (local && symbol.scope != target.symbol->scope)) continue;
    if (NameKey(local ? symbol.localName : symbol.name) == key) {
      outcome.refused = true;
      outcome.message = shown + " would be the same name as " + WrittenName(result, symbol) +
                        (local ? " in its scope" : "") +
                        ": names count to their first 8 characters, in either case";
      return outcome;
    }
  }
  outcome.newText = wanted;
  for (const Occurrence& occurrence : result.occurrences) {
    const bool own = occurrence.poolIndex == target.poolIndex;
    const size_t mark = LocalMarkOf(result, occurrence);
    ServiceLocation place = LocationOf(result, occurrence);
    if (own && mark != std::string::npos) {
      // Only the local part after the @ changes.
      place.offset += static_cast<int64_t>(mark) + 1;
      place.length -= static_cast<uint32_t>(mark) + 1;
      outcome.places.push_back(place);
    } else if (own) {
      outcome.places.push_back(place);
    } else if (!local && mark != std::string::npos && mark > 0 &&
               SymbolOfIndex(result, occurrence.poolIndex)->scope == target.poolIndex) {
      // A local of this label written in full: its scope part changes.
      place.length = static_cast<uint32_t>(mark);
      outcome.places.push_back(place);
    }
  }
  return outcome;
}

std::vector<CompletionEntry> CompletionAt(const ServiceState& service, std::string_view path, int64_t offset) {
  std::vector<CompletionEntry> entries;
  const std::string* text = TextOfFile(service, path);
  if (text == nullptr) return entries;
  const LinePlace place = PlaceInLine(LineBefore(*text, offset));
  if (place.field == LineField::Comment || place.field == LineField::Label) return entries;
  const CpuBackend& backend = *service.backend;
  const bool operation = place.field == LineField::Operation;
  for (int i = 0; i < backend.seedCount; ++i) {
    const SeedEntry& row = backend.seedTable[i];
    if (row.machineLevel > service.baseOptions.maxMachineLevel) continue;
    const std::string name = SeedName(row);
    if (name.empty()) continue;
    if (name[0] == '.') {
      if (operation) entries.push_back({name, CompletionKind::Directive, "directive"});
    } else if (row.kind >= TokenKind::FirstCpuKind) {
      const bool operand = IsOperandKind(backend, row.kind);
      if (operand != operation) {
        entries.push_back({name, operand ? CompletionKind::Register : CompletionKind::Mnemonic,
                           operand ? "register" : "instruction"});
      }
    }
  }
  int64_t file = -1;
  if (const AssemblyResult* result = ResultFor(service, ServicePath(path), file)) {
    for (const auto& [index, symbol] : result->symbols) {
      if (symbol.kind == SymbolKind::Macro) {
        if (operation) entries.push_back({WrittenName(*result, symbol), CompletionKind::Macro, "macro"});
      } else if (!operation && symbol.kind != SymbolKind::Undefined) {
        const std::string value = ValueDetail(symbol);
        entries.push_back({WrittenName(*result, symbol), CompletionKind::Symbol,
                           std::string(KindWord(symbol.kind)) + (value.empty() ? "" : " " + value)});
      }
    }
  }
  return entries;
}

SignatureAt SignatureHelpAt(const ServiceState& service, std::string_view path, int64_t offset) {
  SignatureAt signature;
  const std::string* text = TextOfFile(service, path);
  int64_t file = -1;
  const AssemblyResult* result = ResultFor(service, ServicePath(path), file);
  if (text == nullptr || result == nullptr) return signature;
  const LinePlace place = PlaceInLine(LineBefore(*text, offset));
  if (place.field != LineField::Operands) return signature;
  const ServiceSymbol* macro = MacroNamed(*result, place.operation);
  if (macro == nullptr) return signature;
  signature.found = true;
  signature.macro = WrittenName(*result, *macro);
  signature.parameters = macro->parameters;
  signature.activeParameter = static_cast<int>(std::count(place.operands.begin(), place.operands.end(), ','));
  return signature;
}

namespace {

std::vector<LineSpan> SpansOfFile(const ServiceState& service, std::string_view path,
                                  std::vector<LineSpan> AssemblyResult::*spans) {
  std::vector<LineSpan> found;
  int64_t file = -1;
  if (const AssemblyResult* result = ResultFor(service, ServicePath(path), file)) {
    for (const LineSpan& span : result->*spans) {
      if (span.file == file) found.push_back(span);
    }
  }
  return found;
}

}  // namespace

std::vector<LineSpan> FoldingBlocksOf(const ServiceState& service, std::string_view path) {
  return SpansOfFile(service, path, &AssemblyResult::blocks);
}

std::vector<LineSpan> UntakenLinesOf(const ServiceState& service, std::string_view path) {
  return SpansOfFile(service, path, &AssemblyResult::untakenLines);
}
