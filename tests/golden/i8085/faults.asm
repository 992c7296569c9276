; -- the forms the 8085 back-end rejects or reports, with what they still write
 MOV M,M                  ; = 76 !17@8 -- written anyway, it is the HLT opcode
 MOV A B                  ; = 78 !19
 MOV A                    ; !19 !17
 MOV SP,A                 ; !17@7 !7@7 -- at the last character read
 MOV A,PSW                ; !17 !7
 MOV A,5                  ; !17 !7
 MVI 5                    ; !17 !7
 MVI A 5                  ; = 3E 05 !19
 MVI A,-257               ; = 3E FF !36
 MVI A,256                ; = 3E 00 !36
 ADI 256                  ; = C6 00 !36
 ORI -300                 ; = F6 D4 !36
 ADD                      ; !17
 SUB SP                   ; !17 !7
 INR PSW                  ; !17 !7
 DCR 3                    ; !17 !7
 LXI PSW,0                ; !17@8 !7@8
 LXI A,0                  ; !17 !7
 LXI H 1234H              ; = 21 34 12 !19
 PUSH SP                  ; !17 !7
 POP SP                   ; !17 !7
 STAX H                   ; !17 !7
 STAX SP                  ; !17 !7
 LDAX PSW                 ; !17 !7
 DAD PSW                  ; !17 !7
 INX PSW                  ; !17 !7
 DCX PSW                  ; !17 !7
 LDAX H                   ; !17 !7
 PUSH A                   ; !17 !7
 MVI SP,5                 ; !17 !7
 INR                      ; !17
 RST 8                    ; = C7 !36 -- reduced to RST 0 in the first pass
 RST 15                   ; = FF !36
 RST -1                   ; = FF !36
 RST LATER3               ; = DF -- completed in the second pass
 RST LATER9               ; = 0F !36@0 -- not reduced in the second pass: C7 + 72
 MVI A,LATE300            ; = 3E 2C !36@0 -- the second pass checks at column 0
 ADI LATEM257             ; = C6 FF !36@0
 CPI LATEM256             ; = FE 00
 RST LATEM1               ; = BF !36@0 -- C7 - 8
 NOP A                    ; = 00 !7
 JMP                      ; = C3 00 00 -- an empty operand counts as 0
 AND B                    ; = 00 00 00 !20 -- no such 8085 mnemonic
 B A                      ; = 00 00 00 !20 -- a register in the operation field
HERE: PSW                 ; = 00 00 00 !20
 JMP HERE                 ; = C3 25 00
 .EQU LATER3,3
 .EQU LATER9,9
 .EQU LATE300,300
 .EQU LATEM257,-257
 .EQU LATEM256,-256
 .EQU LATEM1,-1
 .END
