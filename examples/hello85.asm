; hello85.asm: a ROM for a small 8085 board: EPROM at 0000H-1FFFH, RAM at 2000H-7FFFH
; with the stack at its top, a serial port with its status at 10H and its data at 11H.
; Only 8080 instructions, so that an 8080 runs it too.
;
        .TITLE  "Hello: an 8085 ROM"
        .EQU    STATUS,10H            ; bit 1 set: ready to send
        .EQU    DATA,11H
        .EQU    TXREADY,02H
        .EQU    STACK,8000H           ; the first push lands at 7FFFH

        .ORG    0                     ; the reset vector
RESET:  DI
        JMP     START

        .ORG    38H                   ; RST 7: send the character in A
PUTCH:  PUSH    PSW
PUTCH1: IN      STATUS
        ANI     TXREADY
        JZ      PUTCH1
        POP     PSW
        OUT     DATA
        RET

        .ORG    100H
START:  LXI     SP,STACK
        LXI     H,MESSAGE
NEXT:   MOV     A,M
        ORA     A
        JZ      DONE
        RST     7
        INX     H
        JMP     NEXT
DONE:   HLT

MESSAGE:
        .DB     "Hello from the 8085 ROM",13,10,0
        .END    RESET
