; expect: args=-O
; One object file per segment, written in two formats: .COMMAND switches to Motorola
; S-records mid-source, and every segment file, used or not, must close with the end record.
        .COMMAND +AM
        .SEGMENT DATA,1000H
        .SEGMENT EMPTY,2000H
        .SEGMENT ..DATA,3000H     ; maps to the same file as DATA
        .DB 1,2,3
        DATA
        .DW LATER
        ..DATA
        .DB 4
        .CODE
LATER:  .DS 4
        .END LATER
