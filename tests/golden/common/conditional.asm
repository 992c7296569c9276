; -- conditional assembly: only the branch taken is assembled, nested to any depth
 .EQU BOARD,2
 .IF BOARD AND 1
 .DB 1
 .ELSEIF BOARD AND 2
 .DB 2                    ; = 02
 .ELSEIF BOARD AND 2
 .DB 3                    ; -- an .ELSEIF after the taken branch is not even read
 .ELSE
 .DB 4
 .ENDIF
 .IF 0
UNSEEN: .DB 5
 LD A,(                   ; -- a line that would be a fault
 .NOSUCH
 .IF 1                    ; -- nested in a branch not taken: never taken
 .DB 6
 .ELSE
 .DB 7
 .ENDIF
 .ELSE
 .DB 8                    ; = 08
 .ENDIF
 .IFDEF BOARD
 .DB 9                    ; = 09
 .ENDIF
 .IFNDEF BOARD
 .DB 10
 .ELSE
 .DB 11                   ; = 0B
 .ENDIF
 .IFDEF UNSEEN
 .DB 12
 .ENDIF
 .IFDEF LATER             ; -- not defined yet at this point of pass one
 .DB 13
 .ENDIF
LATER: .DB UNSEEN         ; = 00 !40@12
 .IF 1
 .IF 0
 .DB 14
 .ELSEIF 1
 .IF 2
 .DB 15                   ; = 0F
 .ENDIF
 .ENDIF
 .ENDIF
 .IF LATE                 ; !66@6 -- a later label: the condition counts as false
 .DB 16
 .ELSE
 .DB 17                   ; = 11
 .ENDIF
LATE: .ENDIF              ; !63@7 -- LATE is still defined
