        .EQU    ROM, 100H
        .EQU    PORTA, 10H
        .EQU    PORTB, 11H
