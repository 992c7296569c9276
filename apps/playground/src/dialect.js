// The source language as the editor colours it: a line's labels, its operation (a mnemonic of
// the processor, a directive or a macro's name) and its operands (registers, numbers in every
// form the programs read, strings, names), and the comment. Read by the editor in main.js;
// the programs themselves decide what a line means, this only colours it.
import {StreamLanguage} from '@codemirror/language';
import {tags} from '@lezer/highlight';

const words = text => new Set(text.split(/\s+/).filter(Boolean));

export const mnemonics = {
  z80: words(`ADC ADD AND BIT CALL CCF CP CPD CPDR CPI CPIR CPL DAA DEC DI DJNZ EI EX EXX HALT IM
    IN INC IND INDR INI INIR JP JR LD LDD LDDR LDI LDIR NEG NOP OR OTDR OTIR OUT OUTD OUTI POP
    PUSH RES RET RETI RETN RL RLA RLC RLCA RLD RR RRA RRC RRCA RRD RST SBC SCF SET SLA SLL SL1
    SRA SRL SUB XOR`),
  '8085': words(`ACI ADC ADD ADI ANA ANI CALL CC CM CMA CMC CMP CNC CNZ CP CPE CPI CPO CZ DAA DAD
    DCR DCX DI EI HLT IN INR INX JC JM JMP JNC JNZ JP JPE JPO JZ LDA LDAX LHLD LXI MOV MVI NOP ORA
    ORI OUT PCHL POP PUSH RAL RAR RC RET RIM RLC RM RNC RNZ RP RPE RPO RRC RST RZ SBB SBI SHLD SIM
    SPHL STA STAX STC SUB SUI XCHG XRA XRI XTHL`),
};

export const directives = words(`.EQU .SET .CEQU .CSET .OPDEF .DB .DW .DRW .DS .RS .ORG .PAGE
  .SEGMENT .CODE .END .TITLE .EJECT .COMMAND .NULL .INCLUDE .INCBIN .IF .ELSEIF .ELSE .ENDIF
  .IFDEF .IFNDEF .MACRO .ENDM .EXITM .LOCAL .REPT .IRP .ENDR .ASSERT .ERROR`);

const registers = {
  z80: words(`A B C D E H L I R AF BC DE HL IX IY SP IXH IXL IYH IYL NZ Z NC PO PE P M`),
  '8085': words(`A B C D E H L M SP PSW`),
};

// The classes the page's style sheet colours, by kind of token.
export const tokenClasses = [
  {tag: tags.comment, class: 'tok-comment'},
  {tag: tags.string, class: 'tok-string'},
  {tag: tags.number, class: 'tok-number'},
  {tag: tags.keyword, class: 'tok-mnemonic'},
  {tag: tags.processingInstruction, class: 'tok-directive'},
  {tag: tags.macroName, class: 'tok-macro'},
  {tag: tags.labelName, class: 'tok-label'},
  {tag: tags.special(tags.labelName), class: 'tok-local'},
  {tag: tags.atom, class: 'tok-register'},
  {tag: tags.variableName, class: 'tok-name'},
  {tag: tags.operator, class: 'tok-operator'},
];

const nameStart = /[A-Za-z_.@?]/;
const name = /^[A-Za-z_.@?][A-Za-z0-9_.@?$]*/;
// Numbers: prefixed hexadecimal and octal first, then digits with an optional suffix letter.
const numberForms = [/^\$[0-9A-Fa-f]+/, /^0[xX][0-9A-Fa-f]+/, /^[HhXx]'[0-9A-Fa-f]+/, /^[OoQq]'[0-7]+/,
  /^[0-9][0-9A-Fa-f]*[HhOoQq]?/];

function quoted(stream, quote) {
  while (!stream.eol()) {
    const next = stream.next();
    if (next === '\\') stream.next();
    else if (next === quote) break;
  }
  return 'string';
}

// Fields: 0 the label column, 1 the operation, 2 the operands.
function parserFor(cpu) {
  const ops = mnemonics[cpu], regs = registers[cpu];
  return {
    name: 'cross8-' + cpu,
    startState: () => ({field: 0}),
    copyState: state => ({field: state.field}),
    tokenTable: {localLabel: tags.special(tags.labelName), directive: tags.processingInstruction},
    token(stream, state) {
      if (stream.sol()) state.field = 0;
      if (stream.eatSpace()) {
        if (state.field < 2) state.field += 1;
        return null;
      }
      const char = stream.peek();
      if (char === ';') { stream.skipToEnd(); return 'comment'; }
      if (char === '"') { stream.next(); return quoted(stream, '"'); }
      if (state.field === 2) {
        for (const form of numberForms) if (stream.match(form)) return 'number';
        if (char === "'") { stream.next(); return quoted(stream, "'"); }
      }
      if (nameStart.test(char)) {
        const word = stream.match(name)[0];
        const upper = word.toUpperCase();
        if (stream.eat(':') || state.field === 0) {
          if (state.field === 0 && directives.has(upper)) { state.field = 2; return 'directive'; }
          return word.startsWith('@') ? 'localLabel' : 'labelName';
        }
        if (state.field === 1) {
          state.field = 2;
          if (directives.has(upper)) return 'directive';
          return ops.has(upper) ? 'keyword' : 'macroName';
        }
        if (regs.has(upper)) {
          if (upper === 'AF') stream.eat("'");
          return 'atom';
        }
        return word.startsWith('@') ? 'localLabel' : 'variableName';
      }
      stream.next();
      if (state.field < 2) state.field = 2;
      return char === '$' ? 'atom' : /[-+*/%&|^~!<>=()]/.test(char) ? 'operator' : null;
    },
  };
}

export const languages = {z80: StreamLanguage.define(parserFor('z80')), '8085': StreamLanguage.define(parserFor('8085'))};
