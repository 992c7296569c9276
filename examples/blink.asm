; blink.asm: toggles bit 0 of output port 10H with a software delay, forever.
;
        .TITLE  "Blink: a first Z80 program"
        .EQU    PORT,10H             ; the output latch
        .EQU    DELAY,2000            ; inner loop count

        .ORG    0
START:  LD      SP,STACK
        XOR     A
LOOP:   OUT     (PORT),A
        CALL    WAIT
        XOR     1               ; flip the lamp bit
        JR      LOOP

; WAIT: about DELAY * 26 clock cycles; keeps A.
WAIT:   PUSH    AF
        LD      BC,DELAY
WAIT1:  DEC     BC
        LD      A,B
        OR      C
        JR      NZ,WAIT1
        POP     AF
        RET

MESSAGE:
        .DB     "blink v1.0",0
        .DS     32              ; stack space
STACK:
        .END    START
