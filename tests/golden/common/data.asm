;@twin
; -- data directives give the same bytes in both programs, known now or in the second pass
 .EQU ONE,1               ;@def
 .EQU MINUS1,-1           ;@def
 .EQU B255,255            ;@def
 .EQU MIN128,-128         ;@def
 .EQU BIG,300             ;@def
 .EQU WORD,1234H          ;@def
 .DB 1,-1,255,-128        ; = 01 FF FF 80
 .DB ONE,MINUS1,B255,MIN128 ; = 01 FF FF 80
 .DB 256                  ; = 00 !36@0
 .DB -129                 ; = 7F !36@0
 .DB BIG                  ; = 2C !36@0 -- 300 keeps its low byte
 .DB "AB",0               ; = 41 42 00
 .DB ""                   ; -- an empty string gives no byte
 .DB 'A',"a;b",ONE+1      ; = 41 61 3B 62 02
 .DB "\n\t\\\"",'\x41'    ; = 0A 09 5C 22 41
 .DB WORD SHR 8,WORD AND 0FFH ; = 12 34
 .DB 1,2,3,4,5,6,7,8      ; = 01 02 03 04 05 06 07 08
 .DB 1,2,3,4,5,6,7,8,ONE  ; = 01 02 03 04 05 06 07 08 01 -- the ninth byte is continued
 .DB "0123456789",B255    ; = 30 31 32 33 34 35 36 37 38 39 FF
 .DW 1234H                ; = 12 34
 .DW WORD,MINUS1          ; = 12 34 FF FF
 .DRW 1234H               ; = 34 12
 .DRW WORD,ONE            ; = 34 12 01 00
 .DW 1,2,3,4,WORD         ; = 00 01 00 02 00 03 00 04 12 34
 .DRW WORD+1,-2*3         ; = 35 12 FA FF
 .DW 'A'                  ; = 00 41
 .DS 4                    ; -- reserves four bytes without writing them
 .DB *-50H                ; = 06 -- the star is the address after the reserved bytes
 .DW (ONE+2)*3,7/-2,7 MOD -2 ; = 00 09 FF FD 00 01
 .DB NOT 0 AND 0FH,1 SHL 3 ; = 0F 08
 .END
