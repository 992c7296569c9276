; -- machine level 0: every instruction still assembles, its line also draws 45
 .COMMAND +M0             ; !45@0 -- the new level applies to this line already
 NOP                      ; = 00 !45@0
 MVI A,LATER              ; = 3E 07 !45@0
 RST 9                    ; = CF !36 !45@0 -- the handler's diagnostic comes first
 MOV M,M                  ; = 76 !17 !45@0
HERE:                     ; -- no operation word, so no level to check
 .DB 1                    ; = 01 !45@0 -- directives are checked as well
 AND B                    ; = 00 00 00 !20 !45@0 -- the dotted word's own record has level 1
 FOO                      ; = 00 00 00 !20 !45@0 -- so has a name first seen here
 MVI HERE                 ; !17 !45@0 !7 -- a rejected form still draws it, before the line end finds the leftover
 .COMMAND +M1             ; -- back to level 1
 NOP                      ; = 00
 .EQU LATER,7
 .END
