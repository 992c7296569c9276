; -- without --undocumented the undocumented names are the source's own
IXH: LD A,IXH             ; = 3E 00
IYL: .DB IXH,IYL          ; = 00 02
 .EQU F,7
 .EQU SLL,0
 LD B,F                   ; = 06 07
 LD (IX+SLL),F            ; = DD 36 00 07
 JP IXL                   ; = C3 18 00
 SLL B                    ; = 00 00 00 !20 -- an unknown operation word, as before
 IN F,(C)                 ; !17 !7
 OUT (C),0                ; !17 !7
 RLC (IX+1),B             ; = DD CB 01 06 !7
 SET 1,(IY+2),A           ; = FD CB 02 CE !7
IXL: .COMMAND +M2         ; !46
 .END
