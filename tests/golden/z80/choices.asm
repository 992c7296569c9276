; -- a register or condition name as the operation word names nothing
 A                       ; = 00 00 00 !20
LB1: NZ 5                ; = 00 00 00 !20
 IX (HL)                 ; = 00 00 00 !20
 JP LB1                  ; = C3 03 00
; -- a deferred operand of a statement that writes nothing is dropped, so the next
; -- deferred operand still gets its own value
 LD (FX),B               ; !17 !7
 LD A,F7                 ; = 3E 07
 BIT FX,(DE)             ; !17 !7
 LD B,F7                 ; = 06 07
 SET FX,5                ; !17 !7
 LD C,F7                 ; = 0E 07
 RES FX                  ; !19 !17
 LD D,F7                 ; = 16 07
 .EQU FX, 0AAH
 .EQU F7, 7
 .END
