;@twin ;@undocumented
; -- the undocumented forms; the twin defines the operands after use
 .EQU N,12H               ;@def
 .EQU DV,5                ;@def
 .EQU DM,-3               ;@def
 .EQU BN,3                ;@def
 .EQU ZERO,0              ;@def
 .EQU D128,128            ;@def
 .EQU B9,9                ;@def
 .EQU N300,300            ;@def
; -- the index halves as 8-bit registers
 LD A,IXH                 ; = DD 7C
 LD B,IXL                 ; = DD 45
 LD E,IYH                 ; = FD 5C
 LD IXH,A                 ; = DD 67
 LD IYL,D                 ; = FD 6A
 LD IXH,IXL               ; = DD 65
 LD IYL,IYL               ; = FD 6D
 LD IXL,N                 ; = DD 2E 12
 LD IYH,-1                ; = FD 26 FF
 INC IXH                  ; = DD 24
 DEC IYL                  ; = FD 2D
 ADD A,IXL                ; = DD 85
 ADC A,IYH                ; = FD 8C
 SUB IXH                  ; = DD 94
 SBC A,IYL                ; = FD 9D
 AND IXL                  ; = DD A5
 XOR IYH                  ; = FD AC
 OR IXH                   ; = DD B4
 CP IYL                   ; = FD BD
; -- SLL, IN F,(C) and OUT (C),0
 SLL B                    ; = CB 30
 SLL A                    ; = CB 37
 SLL (HL)                 ; = CB 36
 SLL (IX+DV)               ; = DD CB 05 36
 SLL (IY+DM)              ; = FD CB FD 36
 IN F,(C)                 ; = ED 70
 OUT (C),0                ; = ED 71
 OUT (C),ZERO             ; = ED 71
; -- the DD CB and FD CB forms that also copy the result into a register
 RLC (IX+DV),B             ; = DD CB 05 00
 RRC (IY+DV),C             ; = FD CB 05 09
 RL (IX+DM),D             ; = DD CB FD 12
 RR (IY+DV),E              ; = FD CB 05 1B
 SLA (IX+DV),H             ; = DD CB 05 24
 SRA (IY+DV),L             ; = FD CB 05 2D
 SLL (IX+DV),A             ; = DD CB 05 37
 SRL (IY+DV),A             ; = FD CB 05 3F
 SET BN,(IX+DV),B          ; = DD CB 05 D8
 SET 7,(IY+DV),A           ; = FD CB 05 FF
 RES BN,(IX+5),E          ; = DD CB 05 9B
 RES 0,(IY+DM),L          ; = FD CB FD 85
; -- faults: values out of range are reported and still written
 LD IXL,N300              ; = DD 2E 2C !36
 SLL (IX+D128)            ; = DD CB 80 36 !50
 RLC (IY+D128),B          ; = FD CB 80 00 !50
 SET B9,(IX+DV),C         ; = DD CB 05 C9 !51
 OUT (C),BN               ; = ED 71 !51
; -- an impossible register pair writes nothing, as for ADD IX,IY
 LD H,IXH                 ; !17 !7
 LD IXL,L                 ; !17 !7
 LD IXH,IYL               ; !17 !7
 LD IYH,(HL)              ; !17 !7
 RLC (IX+1),IXH           ; = DD CB 01 06 !17 !7
 BIT 1,(IX+1),B           ; = DD CB 01 4E !7 -- BIT has no copying form
 ADD IX,IY                ; !17 !7
 .END
