; -- range checks that give the same bytes and codes whether pass one or pass two makes them
;@twin
 .EQU NM129, -129 ;@def
 .EQU NM128, -128 ;@def
 .EQU N127, 127 ;@def
 .EQU N128, 128 ;@def
 .EQU N255, 255 ;@def
 .EQU N256, 256 ;@def
 .EQU NM1, -1 ;@def
 .EQU NM8, -8 ;@def
 .EQU N8, 8 ;@def
 .EQU N9, 9 ;@def
 .EQU N40, 40H ;@def
 .EQU N2, 2 ;@def
 .EQU N3, 3 ;@def
 .EQU N7, 7 ;@def
; -- byte operands: -128 to 255
 LD A,NM129              ; = 3E 7F !36
 LD B,NM128              ; = 06 80
 LD C,N255               ; = 0E FF
 LD D,N256               ; = 16 00 !36
 LD (HL),N256            ; = 36 00 !36
 CP NM129                ; = FE 7F !36
 ADC A,N256              ; = CE 00 !36
 LD (IX+N3),N256         ; = DD 36 03 00 !36
; -- displacements: -128 to +127
 LD A,(IX+N127)          ; = DD 7E 7F
 LD E,(IY+N128)          ; = FD 5E 80 !50
 LD (IX-N128),H          ; = DD 74 80
 LD (IY+NM129),7         ; = FD 36 7F 07 !50
 INC (IX+N128)           ; = DD 34 80 !50
 XOR (IY+NM129)          ; = FD AE 7F !50
 SLA (IX+N128)           ; = DD CB 80 26 !50
 BIT N3,(IY+N128)        ; = FD CB 80 5E !50
 SET N9,(IX+N3)          ; = DD CB 03 CE !51 -- the indexed form draws 51 in either pass
; -- ports: 0 to 255
 IN A,(N255)             ; = DB FF
 IN A,(N256)             ; = DB 00 !47
 OUT (NM1),A             ; = D3 FF !47
; -- restarts: 0, 8 to 38H
 RST N8                  ; = CF
 RST N9                  ; = CF !51
 RST N40                 ; = C7 !51
 RST NM8                 ; = FF !51
; -- interrupt modes
 IM N2                   ; = ED 5E
 IM N3                   ; = ED 46 !38
 IM NM1                  ; = ED 46 !38
; -- relative jumps: the offset counts from the byte after the instruction
TOP:
 .DS 126
 JR TOP+N7-N7            ; = 18 80
 JR C,TOP+N8-N7          ; = 38 7F !50 -- 129 back
 JR FAR+N7-N7            ; = 18 7F
 .DS 127
FAR:
 DJNZ FAR2+N7-N7         ; = 10 80 !50
 .DS 128
FAR2:
 .END
