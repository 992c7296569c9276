; -- second names made by .OPDEF reach the same families and registers
 .OPDEF MOVE, LD
 .OPDEF ACC, A
 .OPDEF INDEX, IY
 MOVE A,B                 ; = 78
 LD ACC,5                 ; = 3E 05
 LD B,ACC                 ; = 47
 MOVE (INDEX+2),ACC       ; = FD 77 02
; -- AND, OR and XOR as operation words are the instructions, as operators they combine
 AND 0F0H AND 3CH         ; = E6 30
 OR 1 OR 2                ; = F6 03
 XOR 0FH XOR 1            ; = EE 0E
 LD A,7 AND 3             ; = 3E 03
; -- lower case and blanks around the operands change nothing, the apostrophe included
 ld a,(ix+5)              ; = DD 7E 05
 ex af , af'              ; = 08
 and 0fh                  ; = E6 0F
 .END
