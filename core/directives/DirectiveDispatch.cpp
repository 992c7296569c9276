/*
 * Carries out one statement whose operation word is not a machine instruction: DispatchDirective
 * picks a handler by the kind of the current token, and words with no handler end in
 * UndefinedOpcode. The handlers that give names a value collect the labels, parse the expression
 * and hand both to AssignToLabels, which settles the value now or leaves it to pass two.
 * Everything works on the one AssemblyState, mainly its current token and the labels collected in
 * passOne, so each handler must read its operands in source order.
 */
#include "core/directives/DirectiveDispatch.h"

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/directives/AssertDirectives.h"
#include "core/directives/ConditionalAssembly.h"
#include "core/directives/DataDirectives.h"
#include "core/directives/FileDirectives.h"
#include "core/directives/ListingDirectives.h"
#include "core/directives/MacroDirectives.h"
#include "core/directives/SegmentDirectives.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

// The second test is needed because a source may end without a line end, and a loop waiting for
// that token alone would not stop.
bool AtLineEnd(const AssemblyState& state) {
  return state.token.kind == TokenKind::EndOfLine || state.sourceEnded;
}

// Without a comma the current token stays, so the caller reads its operand from there after
// diagnostic 19.
void StepPastComma(AssemblyState& state) {
  if (state.token.kind == TokenKind::Comma) {
    NextToken(state);
  } else {
    QueueDiagnosticHere(state, 19);
  }
}

// Gives every collected label the value of the expression just parsed: now when pass one
// evaluated it, otherwise through assignments that pass two carries out when it evaluates
// the deferred expression for the listing value.
void AssignToLabels(AssemblyState& state, const ParsedExpression& parsed, bool redefinable) {
  PassOneState& one = state.passOne;
  if (parsed.evaluated) {
    // The value is cut to 16 bits, so -1 becomes 0xFFFF. It takes the place of the line's address
    // while labelsAreEquates is raised, and the flag is lowered at once so that later labels are
    // ordinary again.
    one.lineAddress = static_cast<uint16_t>(parsed.value);
    one.labelsAreEquates = true;
    DefineLabels(state, true, redefinable);
    one.labelsAreEquates = false;
    StreamWordRecord(state, Records(state).knownListingValue, one.lineAddress);
    return;
  }
  StreamPut(state, Records(state).deferredListingValue);
  // The collected labels are counted from 1. One already defined and not redefinable draws
  // diagnostic 27 and gets no assignment, so its earlier value stands.
  for (int i = 1; i <= one.labelCount; ++i) {
    Token& label = one.labels[i];
    SymbolRecord* symbol = LookupSymbol(state, label.name);
    if (symbol->defined && !symbol->redefinable) {
      QueueDiagnosticHere(state, 27);
      continue;
    }
    symbol->defined = true;
    // Until pass two assigns the real value, the symbol counts as defined but not known; the
    // line's address only fills the field.
    symbol->valueKnown = false;
    symbol->kind = TokenKind::UserSymbol;
    symbol->value = one.lineAddress;
    symbol->redefinable = redefinable;
    label.symbol = symbol;
    AppendAssignment(state, label);
    if (state.notesDefinitions) {
      NoteLineDefinition(state, *symbol, DefinitionForm::DeferredEquate);
    }
  }
  // DefineLabels is not called on this path, so the list is emptied here, or the next statement
  // would find these labels again.
  one.labelCount = 0;
}

void AssembleNull(AssemblyState& state) {
  SkipToLineEnd(state);
  DefineLabels(state, true, false);
}

// Labels written before the word are defined first, as labels of the line. The operand name is
// then collected like a label, which lets AssignToLabels serve this form and the label form alike.
void AssembleEquate(AssemblyState& state, bool redefinable) {
  DefineLabels(state, true, false);
  NextToken(state);
  if (state.token.kind != TokenKind::UserSymbol && state.token.kind != TokenKind::NewSymbol) {
    QueueDiagnosticHere(state, 27);
    SkipToLineEnd(state);
    return;
  }
  CollectLabel(state);
  NextToken(state);
  StepPastComma(state);
  ParsedExpression parsed = ParseExpression(state);
  AssignToLabels(state, parsed, redefinable);
}

// The labels are not defined on entry: they are the names that receive the value, and must still
// be in the list when AssignToLabels runs.
void AssembleLabelEquate(AssemblyState& state, bool redefinable) {
  NextToken(state);
  ParsedExpression parsed = ParseExpression(state);
  AssignToLabels(state, parsed, redefinable);
}

void AssembleOpdef(AssemblyState& state) {
  DefineLabels(state, true, false);
  NextToken(state);
  if (state.token.kind != TokenKind::NewSymbol) {
    QueueDiagnosticHere(state, 27);
    SkipToLineEnd(state);
    return;
  }
  // The record is kept before the next token replaces the current one.
  SymbolRecord* alias = state.token.symbol;
  NextToken(state);
  StepPastComma(state);
  const SymbolRecord* original = state.token.symbol;
  if (original == nullptr) {
    QueueDiagnosticHere(state, 24);
    return;
  }
  // Only what the name means is copied; the record's own name, list links and pool place
  // stay, so the table and the deferred expressions still find it.
  alias->kind = original->kind;
  // For an extended directive the value is its number, which DispatchDirective reads through the
  // symbol, so kind and value must be copied together. It is a copy, not a link: a later change to
  // the original does not reach the alias.
  alias->value = original->value;
  alias->valueKnown = original->valueKnown;
  alias->defined = original->defined;
  alias->redefinable = original->redefinable;
  alias->inSymbolFile = original->inSymbolFile;
  alias->machineLevel = original->machineLevel;
  alias->segmentNumber = original->segmentNumber;
  alias->segmentOffset = original->segmentOffset;
  NextToken(state);
}

void AssembleEnd(AssemblyState& state) {
  DefineLabels(state, true, false);
  NextToken(state);
  ParsedExpression parsed = ParseExpression(state);
  if (parsed.evaluated) {
    state.startAddress = static_cast<uint16_t>(parsed.value);
  } else {
    // No record will ever consume it: the source ends on this line.
    DropLastExpression(state);
  }
  state.sourceEnded = true;
  // Tells .END from a file that merely ran out: ResumeIncludingFile goes back to the including
  // file only while this is false, so .END in an included file ends the whole source.
  state.endDirectiveSeen = true;
}

void AssembleEndOfFile(AssemblyState& state) {
  DefineLabels(state, true, false);
  ParseExpression(state);
  // endDirectiveSeen is left alone, so an including file can still be resumed.
  state.sourceEnded = true;
}

void RunDirective(AssemblyState& state, Directive directive) {
  switch (directive) {
    case Directive::Null: AssembleNull(state); break;
    case Directive::Opdef: AssembleOpdef(state); break;
    case Directive::Org: AssembleOrg(state); break;
    case Directive::Eject: AssembleEject(state); break;
    case Directive::Page: AssemblePage(state); break;
    case Directive::Set: AssembleEquate(state, true); break;
    case Directive::Db: AssembleDb(state); break;
    case Directive::Dw: AssembleDw(state, false); break;
    case Directive::Drw: AssembleDw(state, true); break;
    case Directive::Ds: AssembleStorage(state, false); break;
    case Directive::Cset: AssembleLabelEquate(state, true); break;
    case Directive::Cequ: AssembleLabelEquate(state, false); break;
    case Directive::Rs: AssembleStorage(state, true); break;
    case Directive::Segment: AssembleSegment(state); break;
    case Directive::Code: AssembleCode(state); break;
    case Directive::Command: AssembleCommand(state); break;
    case Directive::Equ: AssembleEquate(state, false); break;
    case Directive::End: AssembleEnd(state); break;
    case Directive::Title: AssembleTitle(state); break;
    case Directive::Count: UndefinedOpcode(state); break;
  }
}

// Each handler lives in the unit of its kind of directive; a directive without one is still
// an undefined opcode.
void RunExtendedDirective(AssemblyState& state, ExtendedDirective directive) {
  switch (directive) {
    case ExtendedDirective::Include: AssembleInclude(state); break;
    case ExtendedDirective::Incbin: AssembleIncbin(state); break;
    case ExtendedDirective::If:
    case ExtendedDirective::Elseif:
    case ExtendedDirective::Else:
    case ExtendedDirective::Endif:
    case ExtendedDirective::Ifdef:
    case ExtendedDirective::Ifndef: AssembleConditional(state, directive); break;
    case ExtendedDirective::Macro: AssembleMacro(state); break;
    case ExtendedDirective::Endm: AssembleEndm(state); break;
    case ExtendedDirective::Local: AssembleLocal(state); break;
    case ExtendedDirective::Exitm: AssembleExitm(state); break;
    case ExtendedDirective::Assert: AssembleAssert(state); break;
    case ExtendedDirective::Error: AssembleError(state); break;
    case ExtendedDirective::Rept: AssembleRept(state); break;
    case ExtendedDirective::Irp: AssembleIrp(state); break;
    case ExtendedDirective::Endr: AssembleEndr(state); break;
    case ExtendedDirective::None:
    case ExtendedDirective::Count: UndefinedOpcode(state); break;
  }
}

}  // namespace

void DispatchDirective(AssemblyState& state) {
  uint8_t kind = state.token.kind;
  // The range is tested first, so the table is read only for kinds below the back-end's; an entry
  // of kDirectiveCount or more means the kind is no directive.
  if (kind < TokenKind::FirstCpuKind && state.directiveOfKind[kind] < kDirectiveCount) {
    RunDirective(state, static_cast<Directive>(state.directiveOfKind[kind]));
  } else if (kind == TokenKind::ExtendedDirective) {
    RunExtendedDirective(state, static_cast<ExtendedDirective>(state.token.symbol->value));
  } else if (kind == TokenKind::EndOfLine) {
    DefineLabels(state, true, false);
  } else if (kind == TokenKind::EndOfFile) {
    AssembleEndOfFile(state);
  } else if (kind == TokenKind::MacroName) {
    AssembleMacroUse(state);
  } else {
    UndefinedOpcode(state);
  }
}

void UndefinedOpcode(AssemblyState& state) {
  static constexpr uint8_t kZeroBytes[3] = {0, 0, 0};
  DefineLabels(state, true, false);
  // The counter moves by as many bytes as are streamed, keeping later addresses in step with the
  // code. It wraps at 16 bits: 0xFFFE becomes 0x0001.
  state.passOne.locationCounter = static_cast<uint16_t>(state.passOne.locationCounter + 3);
  StreamLiteral(state, kZeroBytes, 3);
  // Queued before the rest of the line is skipped, while the faulty word is still the current
  // token.
  QueueDiagnosticHere(state, 20);
  SkipToLineEnd(state);
}

// Stops with the line end as the current token, and reads nothing when already there, so a second
// call does not run into the next line.
void SkipToLineEnd(AssemblyState& state) {
  while (!AtLineEnd(state)) NextToken(state);
}
