; expect: crossz80-errors=0 cross85-errors=0
; An end-of-file mark in the middle of a line ends the source there, in both passes.
        .DB 1,2
        .DB 3,4
        .DB 5
