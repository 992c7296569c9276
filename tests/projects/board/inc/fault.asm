        .DB     300
        .DW     NOWHERE
