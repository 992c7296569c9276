; -- machine level 0: every instruction still assembles, its line also draws 45
 .COMMAND +M0             ; !45@0 -- the new level applies to this line already
 NOP                      ; = 00 !45@0
 MVI A,LATER              ; = 3E 07 !45@0
 RST 9                    ; = CF !36 !45@0 -- the handler's diagnostic comes first
 MOV M,M                  ; = 76 !17 !45@0
 .COMMAND +M1             ; -- back to level 1
 NOP                      ; = 00
 .EQU LATER,7
 .END
