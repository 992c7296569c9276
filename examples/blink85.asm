; blink85.asm: the same lamp blinker for the 8085, on output port 10H.
;
        .TITLE  "Blink: a first 8085 program"
        .EQU    PORT,10H
        .EQU    DELAY,2000

        .ORG    0
START:  LXI     SP,STACK
        XRA     A
LOOP:   OUT     PORT
        CALL    WAIT
        XRI     1
        JMP     LOOP

WAIT:   PUSH    PSW
        LXI     B,DELAY
WAIT1:  DCX     B
        MOV     A,B
        ORA     C
        JNZ     WAIT1
        POP     PSW
        RET

MESSAGE:
        .DB     "blink v1.0",0
        .DS     32
STACK:
        .END    START
