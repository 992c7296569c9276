; -- without --undocumented the undocumented names are the source's own
DSUB: MVI A,DSUB          ; = 3E 00
 .EQU ARHL,5
 .EQU JNX5,0ABH
 MVI B,ARHL               ; = 06 05
 .DB JNX5,RSTV            ; = AB 09
 JMP LHLX                 ; = C3 0C 00
RSTV: RDEL                ; = 00 00 00 !20 -- an unknown operation word, as before
LHLX: .COMMAND +M2        ; !46
 .END
