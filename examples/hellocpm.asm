; hellocpm.asm: the line of hello.asm from a CP/M program, through the BDOS
        .EQU    BDOS,5                ; CP/M's entry for system calls
        .EQU    CONOUT,2              ; function 2: send the character in E

        .ORG    100H                  ; where CP/M loads a program
START:  LD      HL,MESSAGE
NEXT:   LD      A,(HL)
        OR      A
        RET     Z                     ; back to CP/M
        PUSH    HL
        LD      E,A
        LD      C,CONOUT
        CALL    BDOS
        POP     HL
        INC     HL
        JR      NEXT

MESSAGE:
        .DB     "Hello from CP/M",13,10,0
        .END    START
