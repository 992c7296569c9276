        .MACRO  PUT, PORT, VALUE
        .LOCAL  HERE
HERE:   .DB     PORT, VALUE
        .DW     HERE
        .ENDM
        .MACRO  TABLE, N
        .IF     N
        .DB     N
        TABLE   N-1
        .ENDIF
        .ENDM
