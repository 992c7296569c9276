; -- machine level 0: every Z80 instruction still assembles, its line also draws 45
 .COMMAND +M0             ; !45@0
 NOP                      ; = 00 !45@0
 LD A,LATER               ; = 3E 07 !45@0
 AND B                    ; = A0 !45@0 -- the dotted mnemonic row has level 1 too
 RST 9                    ; = CF !51 !45@0 -- the handler's diagnostic comes first
 .COMMAND +M1
 NOP                      ; = 00
 .EQU LATER,7
 .END
