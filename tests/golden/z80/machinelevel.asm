; -- machine level 0: every Z80 instruction still assembles, its line also draws 45
 .COMMAND +M0             ; !45@0
 NOP                      ; = 00 !45@0
 LD A,LATER               ; = 3E 07 !45@0
 AND B                    ; = A0 !45@0 -- the dotted mnemonic row has level 1 too
 RST 9                    ; = CF !51 !45@0 -- the handler's diagnostic comes first
; -- one line of every family
 LDIR                     ; = ED B0 !45@0
 EX DE,HL                 ; = EB !45@0
 PUSH IX                  ; = DD E5 !45@0
 ADC HL,SP                ; = ED 7A !45@0
 DEC (IY+LATER)           ; = FD 35 07 !45@0
 OR (HL)                  ; = B6 !45@0
 XOR 0FH                  ; = EE 0F !45@0
 SRA (IX+1)               ; = DD CB 01 2E !45@0
 SET LATER,(IX+LATER)     ; = DD CB 07 FE !45@0
 JP (IY)                  ; = FD E9 !45@0
 CALL C,LATER             ; = DC 07 00 !45@0
L1: JR NC,L1              ; = 30 FE !45@0
 DJNZ L1                  ; = 10 FC !45@0
 RET PO                   ; = E0 !45@0
 IM LATER-6               ; = ED 56 !45@0
 IN A,(LATER)             ; = DB 07 !45@0
 OUT (C),E                ; = ED 59 !45@0
 .COMMAND +M1
 NOP                      ; = 00
 LD A,LATER               ; = 3E 07
 .EQU LATER,7
 .END
