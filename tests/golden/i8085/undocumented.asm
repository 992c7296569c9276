;@twin ;@undocumented
; -- the ten undocumented 8085 instructions; the twin defines the operands after use
 .EQU N,12H               ;@def
 .EQU NN,1234H            ;@def
 .EQU N300,300            ;@def
 DSUB                     ; = 08
 ARHL                     ; = 10
 RDEL                     ; = 18
 LDHI N                   ; = 28 12
 LDHI 0FFH                ; = 28 FF
 LDSI N                   ; = 38 12
 LDSI -1                  ; = 38 FF
 RSTV                     ; = CB
 SHLX                     ; = D9
 LHLX                     ; = ED
 JNK NN                   ; = DD 34 12
 JNX5 NN                  ; = DD 34 12
 JK NN                    ; = FD 34 12
 JX5 NN                   ; = FD 34 12
; -- out of range, reported and still written
 LDHI N300                ; = 28 2C !36
 LDSI -257                ; = 38 FF !36
; -- +M1 warns on each of them
 .COMMAND +M1
 DSUB                     ; = 08 !45@0
 LDSI 1                   ; = 38 01 !45@0
 JX5 NN                   ; = FD 34 12 !45@0
 MOV A,B                  ; = 78
 .COMMAND +M2
 RSTV                     ; = CB
 .END
