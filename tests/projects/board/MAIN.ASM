; A project of several files for the host comparison: equates and macros from included
; files, a binary font, a build variant and a fault in an included file.
        .INCLUDE "inc/ports.asm"
        .INCLUDE "inc/macros.asm"
        .ORG    ROM
START:  NOP
        .IF     BOARD XOR 2
        PUT     PORTA, 1
        .ELSE
        PUT     PORTB, 2
        .ENDIF
        TABLE   3
FONT:   .INCBIN "font.bin", 2, 4
        .INCLUDE "inc/fault.asm"
        .END    START
