;@undocumented
; -- with --undocumented the level is 2; +M1 warns on every undocumented form, +M2 on none
 .COMMAND +M1
 SLL B                    ; = CB 30 !45@0
 LD A,IXH                 ; = DD 7C !45@0
 LD IYL,5                 ; = FD 2E 05 !45@0
 INC IXL                  ; = DD 2C !45@0
 CP IYH                   ; = FD BC !45@0
 IN F,(C)                 ; = ED 70 !45@0
 OUT (C),0                ; = ED 71 !45@0
 RLC (IX+1),B             ; = DD CB 01 00 !45@0
 SET 2,(IY+1),A           ; = FD CB 01 D7 !45@0
 LD A,B                   ; = 78
 RLC (IX+1)               ; = DD CB 01 06
 IN A,(C)                 ; = ED 78
 .COMMAND +M2
 SLL B                    ; = CB 30
 LD A,IXH                 ; = DD 7C
 OUT (C),0                ; = ED 71
 .COMMAND +M3             ; !46
 .END
