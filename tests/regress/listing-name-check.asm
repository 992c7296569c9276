; Both output names are checked against the source before the run: the listing name once
; pointed into a temporary that was gone by the time the check read it (sanitizer report).
        .TITLE  "overwrite check"
        .EQU    START,100H
        .ORG    START
        .DB     "one source, three outputs",0
        .DW     START,FINISH
FINISH: .END    START
