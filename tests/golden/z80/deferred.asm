; -- operands defined after use: pass two completes, checks and reports at column 0
 LD A,FM129              ; = 3E 7F !36@0
 LD A,F256               ; = 3E 00 !36@0
 LD A,FM128              ; = 3E 80
 SUB F255                ; = D6 FF
 IN A,(F300)             ; = DB 2C !47@0
 OUT (FM1),A             ; = D3 FF !47@0
 LD (IX+F128),A          ; = DD 77 80 !50@0
 LD (IX+F128),F300       ; = DD 36 80 2C !50@0 !36@0
 LD (IY+F5),F12          ; = FD 36 05 12 -- the displacement is taken before the byte
 LD (IY+F5),12H          ; = FD 36 05 12
 LD (IY+5),F12           ; = FD 36 05 12
 ADD A,(IX+F128)         ; = DD 86 80 !50@0
 CP (IY+FM1)             ; = FD BE FF
 RLC (IX+F128)           ; = DD CB 80 06 !50@0
 SRL (IY+F5)             ; = FD CB 05 3E
; -- the bit number and the displacement, each known or deferred
 BIT F9,(IX+F128)        ; = DD CB 80 4E !50@0 !51@0
 BIT F3,(IX+F5)          ; = DD CB 05 5E
 BIT 3,(IX+F5)           ; = DD CB 05 5E
 BIT F3,(IX+5)           ; = DD CB 05 5E
 SET F9,(IY+5)           ; = FD CB 05 CE !51@0
 RES 9,(IY+F5)           ; = FD CB 05 8E !51
 BIT F9,B                ; = CB 48 !51@0 -- a deferred bit number draws 51, not 35
 SET F3,(HL)             ; = CB DE
 RES FM1,A               ; = CB BF !51@0
; -- words, restarts, modes
 LD HL,FM129             ; = 21 7F FF
 JP FNN                  ; = C3 34 12
 CALL Z,FNN              ; = CC 34 12
 LD (FNN),IY             ; = FD 22 34 12
 RST F38                 ; = FF
 RST F40                 ; = C7 !51@0
 RST F9                  ; = CF !51@0
 IM F1                   ; = ED 56
 IM F3                   ; = ED 46 !38@0
; -- relative jumps: 127 and 128 bytes ahead of the instruction's end
 JR FAR1                 ; = 18 7F
 .DS 127
FAR1:
 JR NZ,FAR2              ; = 20 80 !50@0
 .DS 128
FAR2:
 DJNZ FAR3               ; = 10 00
FAR3:
 .EQU FM129, -129
 .EQU F256, 256
 .EQU FM128, -128
 .EQU F255, 255
 .EQU F300, 300
 .EQU FM1, -1
 .EQU F128, 128
 .EQU F5, 5
 .EQU F12, 12H
 .EQU F9, 9
 .EQU F3, 3
 .EQU FNN, 1234H
 .EQU F38, 38H
 .EQU F40, 40H
 .EQU F1, 1
 .END
