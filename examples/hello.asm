; hello.asm: a ROM for a small Z80 board: EPROM at 0000H-1FFFH, RAM at 2000H-7FFFH
; with the stack at its top, a serial port with its status at 10H and its data at 11H.
;
        .TITLE  "Hello: a Z80 ROM"
        .EQU    STATUS,10H            ; bit 1 set: ready to send
        .EQU    DATA,11H
        .EQU    TXREADY,02H
        .EQU    STACK,8000H           ; the first push lands at 7FFFH

        .ORG    0                     ; the reset vector
RESET:  DI
        JP      START

        .ORG    38H                   ; RST 38H: send the character in A
PUTCH:  PUSH    AF
PUTCH1: IN      A,(STATUS)
        AND     TXREADY
        JR      Z,PUTCH1
        POP     AF
        OUT     (DATA),A
        RET

        .ORG    100H
START:  LD      SP,STACK
        LD      HL,MESSAGE
NEXT:   LD      A,(HL)
        OR      A
        JR      Z,DONE
        RST     38H
        INC     HL
        JR      NEXT
DONE:   HALT

MESSAGE:
        .DB     "Hello from the Z80 ROM",13,10,0
        .END    RESET
