; -- storage: labels name the first reserved byte; a size known only later reserves nothing
 .DB 1                    ; = 01
GAP: .DS 10               ; -- the next byte is ten higher
 .DB GAP,*                ; = 01 0B
ROOM: .RS 2
 .DW ROOM,*               ; = 00 0D 00 0F
 .DS LATER                ; !26
 .DRW *                   ; = 13 00 -- nothing was reserved
 .DS 0                    ; -- reserves nothing and moves nothing
 .DB *                    ; = 15
 .EQU LATER,3
 .END
