; -- faulty Z80 forms whose operands pass one evaluates: diagnostics and the bytes still written
; -- PO, PE, P and M are no relative-jump conditions: the target's parse meets them and
; -- ends empty at the comma (0), the rest is left for the line end
L0: JR PO,L0             ; = 18 FE !24@9 !7@10 -- at address 0
 DJNZ NZ,L0              ; = 10 FC !24@8 !7@9
 JR M,5                  ; = 18 FA !24 !7
 JR Z,L0                 ; = 28 F8
; -- byte operands: -128 and 255 are the limits, outside them the low byte is kept
 LD A,-129               ; = 3E 7F !36
 LD A,256                ; = 3E 00 !36
 LD A,-128               ; = 3E 80
 LD A,255                ; = 3E FF
 LD (HL),300             ; = 36 2C !36
 LD (IX+5),300           ; = DD 36 05 2C !36
 ADD A,-129              ; = C6 7F !36
; -- displacements
 LD (IY-128),A           ; = FD 77 80
 LD (IX+128),A           ; = DD 77 80 !50@12 -- checked right after d
 LD (IX 5),A             ; = DD 77 05 !17@9 -- the sign must follow the index register
 ADD A,(IX+128)          ; = DD 86 80 !50@15
 RLC (IY-129)            ; = FD CB 7F 06 !50
; -- missing commas, parentheses and registers
 LD (HL) B               ; = 70 !19
 LD A B                  ; = 78 !19
 LD A,(IX+1              ; = DD 7E 01 !11
 LD (1234H),B            ; !17 !7
 LD (BC),B               ; = 02 !17 !7
 LD B,(BC)               ; !17 !11 !7
 LD I,B                  ; = ED 47 !17 !7
 LD 5,A                  ; !17 !7
; -- exchange and stack
 EX AF,AF                ; = 08 !17@9 -- just after the second AF
 EX AF,BC                ; = 08 !7 -- a second operand other than AF is left for the line end
 EX (SP),BC              ; !17 !7
 EX HL,DE                ; !17 !7
 EX DE,BC                ; = EB !17 !7
 PUSH SP                 ; !17 !7
 POP 5                   ; !17 !7
; -- arithmetic
 ADD IX,IY               ; !17 !7
 ADD IX,HL               ; !17 !7
 ADD B                   ; !17 !7
 ADC IX,BC               ; = DD 4A !17@7
 SBC IY,DE               ; = FD 52 !17
 ADD HL,5                ; !17 !7
 ADD A,(BC)              ; !17 !11 !7
 INC 5                   ; = 00 05 !17
 DEC 5                   ; = 00 05 !17
 SUB HL                  ; = 20 !17
 AND IX                  ; = DD 20 !17
; -- rotate and bit
 RLC 5                   ; !17 !7
 RLC (BC)                ; !17 !11 !7
 RES 8,B                 ; = CB 80 !35@7
 BIT -1,A                ; = CB 7F !35
 SET 8,(HL)              ; = CB C6 !35
 SET 9,(IX+0)            ; = DD CB 00 CE !51@7
 BIT 3,(IX+200)          ; = DD CB C8 5E !50
 RES 10,(IY+200)         ; = FD CB C8 96 !51@8 !50
 BIT 3,(BC)              ; !17 !7
 BIT 3,5                 ; !17 !7
; -- jumps, restarts and modes
 JP (1234H)              ; !19@10 !7
 CALL (HL)               ; = 00 !17@9
 CALL (IX)               ; = DD 00 !17
BK: .DS 127
 JR BK                   ; = 18 7F !50 -- 129 bytes back from the byte after the instruction
BK2: .DS 126
 JR BK2                  ; = 18 80
 RST 9                   ; = CF !51
 RST 40H                 ; = C7 !51
 RST -8                  ; = FF !51
 IM 3                    ; = ED 46 !38
 IM -1                   ; = ED 46 !38
; -- input and output
 IN A,(300)              ; = DB 2C !47@11
 IN A,(-1)               ; = DB FF !47
 IN A,5                  ; = DB 05 !17@7 !11
 IN B,(5)                ; = ED 40 !17 !11 !7
 IN (C)                  ; !17 !7
 OUT (300),A             ; = D3 2C !47@10
 OUT (C),5               ; !17 !7
 OUT (5),B               ; = D3 05 !17 !7
 OUT 5,A                 ; = D3 05 !17@6 !11@7
; -- leftover tokens
 NOP 5                   ; = 00 !7
 .END
