;@twin
; -- every operand form with an expression; the twin defines the values after use
 .EQU V0,00H              ;@def
 .EQU V1,11H              ;@def
 .EQU V2,22H              ;@def
 .EQU V3,33H              ;@def
 .EQU V4,44H              ;@def
 .EQU V5,55H              ;@def
 .EQU V6,66H              ;@def
 .EQU V7,77H              ;@def
 .EQU R0,0                ;@def
 .EQU R1,1                ;@def
 .EQU R2,2                ;@def
 .EQU R3,3                ;@def
 .EQU R4,4                ;@def
 .EQU R5,5                ;@def
 .EQU R6,6                ;@def
 .EQU R7,7                ;@def
 .EQU NEG200,-200         ;@def
 .EQU NEG256,-256         ;@def
 .EQU NEG1,-1             ;@def
 .EQU P255,255            ;@def
 .EQU PORT,80H            ;@def
 .EQU WORD,1234H          ;@def
 MVI B,V0                 ; = 06 00
 MVI C,V1                 ; = 0E 11
 MVI D,V2                 ; = 16 22
 MVI E,V3                 ; = 1E 33
 MVI H,V4                 ; = 26 44
 MVI L,V5                 ; = 2E 55
 MVI M,V6                 ; = 36 66
 MVI A,V7                 ; = 3E 77
 MVI HL,V3+1              ; = 26 34
 MVI A,NEG200             ; = 3E 38 -- negative bytes down to -256 are accepted
 MVI A,NEG256             ; = 3E 00
 MVI A,P255               ; = 3E FF
 ADI V5                   ; = C6 55
 ACI V5                   ; = CE 55
 SUI V5                   ; = D6 55
 SBI V5                   ; = DE 55
 ANI V5                   ; = E6 55
 XRI V5                   ; = EE 55
 ORI V5                   ; = F6 55
 CPI V5                   ; = FE 55
 IN V5                    ; = DB 55
 OUT V5                   ; = D3 55
 OUT NEG1                 ; = D3 FF
 IN PORT                  ; = DB 80
 ADI WORD SHR 8           ; = C6 12
 ANI WORD AND 0FH         ; = E6 04
 CPI 'A'+V1               ; = FE 52
 SUI NEG256               ; = D6 00
 JMP WORD                 ; = C3 34 12
 JNZ WORD                 ; = C2 34 12
 JZ WORD                  ; = CA 34 12
 JNC WORD                 ; = D2 34 12
 JC WORD                  ; = DA 34 12
 JPO WORD                 ; = E2 34 12
 JPE WORD                 ; = EA 34 12
 JP WORD                  ; = F2 34 12
 JM WORD                  ; = FA 34 12
 CALL WORD                ; = CD 34 12
 CNZ WORD                 ; = C4 34 12
 CZ WORD                  ; = CC 34 12
 CNC WORD                 ; = D4 34 12
 CC WORD                  ; = DC 34 12
 CPO WORD                 ; = E4 34 12
 CPE WORD                 ; = EC 34 12
 CP WORD                  ; = F4 34 12
 CM WORD                  ; = FC 34 12
 LDA WORD                 ; = 3A 34 12
 STA WORD                 ; = 32 34 12
 LHLD WORD                ; = 2A 34 12
 SHLD WORD                ; = 22 34 12
 JMP NEG1                 ; = C3 FF FF
 CALL WORD+V1*2           ; = CD 56 12
 JMP *+V3                 ; = C3 B3 00 -- the star is the address of the statement
 LXI B,WORD               ; = 01 34 12
 LXI D,WORD               ; = 11 34 12
 LXI H,WORD               ; = 21 34 12
 LXI SP,WORD              ; = 31 34 12
 LXI BC,WORD              ; = 01 34 12
 LXI DE,WORD              ; = 11 34 12
 LXI HL,WORD              ; = 21 34 12
 LXI SP,NEG1              ; = 31 FF FF
 RST R0                   ; = C7
 RST R1                   ; = CF
 RST R2                   ; = D7
 RST R3                   ; = DF
 RST R4                   ; = E7
 RST R5                   ; = EF
 RST R6                   ; = F7
 RST R7                   ; = FF
 RST R5-R4                ; = CF
 JMP LAST                 ; = C3 AA 00
 LXI H,LAST               ; = 21 AA 00
LAST:
 .END
